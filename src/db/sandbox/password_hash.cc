#include "db/sandbox/password_hash.h"

#include <algorithm>
#include <random>
#include <vector>

#include "db/sandbox/sha256.h"

namespace kestrel::db::sandbox {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr int kMaxIterations = 10'000'000;

// HMAC-SHA256 with the keyed inner and outer states prepared once, so each
// PBKDF2 iteration costs two compressions of the message part only.
class HmacSha256 {
 public:
  explicit HmacSha256(std::string_view key) {
    std::string block(64, '\0');
    if (key.size() > block.size()) {
      const Sha256::Digest d = Sha256::Of(key);
      std::copy(d.begin(), d.end(), block.begin());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
    }
    std::string ipad = block, opad = block;
    for (size_t i = 0; i < block.size(); ++i) {
      ipad[i] = static_cast<char>(ipad[i] ^ 0x36);
      opad[i] = static_cast<char>(opad[i] ^ 0x5c);
    }
    inner_.Update(ipad);
    outer_.Update(opad);
  }

  Sha256::Digest Mac(const uint8_t* data, size_t size) const {
    Sha256 inner = inner_;
    inner.Update(data, size);
    const Sha256::Digest inner_digest = inner.Finish();
    Sha256 outer = outer_;
    outer.Update(inner_digest.data(), inner_digest.size());
    return outer.Finish();
  }

 private:
  Sha256 inner_;
  Sha256 outer_;
};

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool ParseIterations(std::string_view text, int& iterations) {
  if (text.empty() || text.size() > 8) return false;
  iterations = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    iterations = iterations * 10 + (c - '0');
  }
  return iterations >= 1 && iterations <= kMaxIterations;
}

}  // namespace

std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                             size_t key_length) {
  const HmacSha256 hmac(password);
  std::string key;
  for (uint32_t block_index = 1; key.size() < key_length; ++block_index) {
    std::vector<uint8_t> first(salt.begin(), salt.end());
    for (int shift = 24; shift >= 0; shift -= 8) {
      first.push_back(static_cast<uint8_t>(block_index >> shift));
    }
    Sha256::Digest u = hmac.Mac(first.data(), first.size());
    Sha256::Digest t = u;
    for (int i = 1; i < iterations; ++i) {
      u = hmac.Mac(u.data(), u.size());
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    const size_t take = std::min(t.size(), key_length - key.size());
    key.append(reinterpret_cast<const char*>(t.data()), take);
  }
  return key;
}

std::string HashPassword(std::string_view password, int iterations) {
  std::random_device random;  // the system's entropy source (/dev/urandom on Linux)
  std::string salt;
  while (salt.size() < kSaltBytes) {
    const unsigned int word = random();
    for (int i = 0; i < 4 && salt.size() < kSaltBytes; ++i) {
      salt.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    }
  }
  const std::string key = Pbkdf2HmacSha256(password, salt, iterations, kKeyBytes);
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + ToHex(salt) + "$" +
         ToHex(key);
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  // Split "<scheme>$<iterations>$<salt>$<key>".
  std::string_view parts[4];
  std::string_view rest = stored;
  for (int i = 0; i < 3; ++i) {
    const size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) return false;
    parts[i] = rest.substr(0, dollar);
    rest.remove_prefix(dollar + 1);
  }
  parts[3] = rest;
  int iterations = 0;
  std::string salt, expected;
  if (parts[0] != kScheme || !ParseIterations(parts[1], iterations) ||
      !FromHex(parts[2], salt) || !FromHex(parts[3], expected) || expected.empty()) {
    return false;
  }
  const std::string actual = Pbkdf2HmacSha256(password, salt, iterations, expected.size());
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(actual[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace kestrel::db::sandbox
