/*
 * Makes and checks salted password hashes kept as one line of text. HashPassword writes scheme,
 * iterations, salt and key separated by '$'; VerifyPassword splits that line, derives a key again
 * with the stored salt and count, and compares the two. Both must agree on the field order and the
 * scheme name.
 */
#include "db/sandbox/password_hash.h"

#include <stdexcept>

#include "platform/cryptography.h"

namespace kestrel::db::sandbox {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr int kMaxIterations = 10'000'000;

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
  // At most 8 digits gives at most 99,999,999, which fits an int, so the sum below cannot overflow
  // before the range check.
  if (text.empty() || text.size() > 8) return false;
  iterations = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    iterations = iterations * 10 + (c - '0');
  }
  return iterations >= 1 && iterations <= kMaxIterations;
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
  const std::string salt = SystemRandomBytes(kSaltBytes);
  const std::string key = Pbkdf2HmacSha256(password, salt, iterations, kKeyBytes);
  // An empty result is how a failure shows here; it must not become a stored hash.
  if (salt.empty() || key.empty()) {
    throw std::runtime_error("the system's cryptography could not hash a password");
  }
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
  // A surplus '$' stays in this last part and fails as hex.
  parts[3] = rest;
  int iterations = 0;
  std::string salt, expected;
  // An empty key is refused because the comparison below would find no difference and accept any
  // password.
  if (parts[0] != kScheme || !ParseIterations(parts[1], iterations) || !FromHex(parts[2], salt) ||
      !FromHex(parts[3], expected) || expected.empty()) {
    return false;
  }
  const std::string actual = Pbkdf2HmacSha256(password, salt, iterations, expected.size());
  // The loop indexes both keys by the expected length, so a failed, empty derivation has to stop
  // here.
  if (actual.size() != expected.size()) return false;
  // Differences are gathered over the whole key with no early exit, so the time does not show
  // where the first one lies.
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(actual[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace kestrel::db::sandbox
