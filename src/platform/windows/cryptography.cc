#include "platform/cryptography.h"

#include "platform/windows/win32.h"  // windows.h before bcrypt.h

#include <bcrypt.h>

#include <limits>

namespace kestrel {

namespace {

// The longest buffer CNG takes.
constexpr size_t kMaxLength = std::numeric_limits<ULONG>::max();

bool Succeeded(NTSTATUS status) { return status >= 0; }

// An HMAC-SHA256 provider of CNG, closed when it goes out of scope.
class HmacSha256Provider {
 public:
  HmacSha256Provider() {
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                 BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
      handle_ = nullptr;
    }
  }
  HmacSha256Provider(const HmacSha256Provider&) = delete;
  HmacSha256Provider& operator=(const HmacSha256Provider&) = delete;
  ~HmacSha256Provider() {
    if (handle_ != nullptr) ::BCryptCloseAlgorithmProvider(handle_, 0);
  }
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

PUCHAR Bytes(std::string_view text) {
  // CNG's parameters are not const but it only reads these.
  return reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
}

}  // namespace

std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                             size_t key_length) {
  if (iterations < 1 || key_length == 0 || key_length > kMaxLength ||
      password.size() > kMaxLength || salt.size() > kMaxLength) {
    return {};
  }
  const HmacSha256Provider hmac;
  if (hmac.get() == nullptr) return {};
  // Some CNG versions refuse an empty HMAC key. HMAC pads every key shorter
  // than a block with zero bytes, so one zero byte derives the same key.
  static constexpr char kZero[1] = {'\0'};
  if (password.empty()) password = std::string_view(kZero, 1);
  std::string key(key_length, '\0');
  const NTSTATUS status = ::BCryptDeriveKeyPBKDF2(
      hmac.get(), Bytes(password), static_cast<ULONG>(password.size()),
      salt.empty() ? nullptr : Bytes(salt), static_cast<ULONG>(salt.size()),
      static_cast<ULONGLONG>(iterations), reinterpret_cast<PUCHAR>(key.data()),
      static_cast<ULONG>(key.size()), 0);
  return Succeeded(status) ? key : std::string();
}

std::string SystemRandomBytes(size_t count) {
  if (count > kMaxLength) return {};
  std::string bytes(count, '\0');
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return Succeeded(status) ? bytes : std::string();
}

}  // namespace kestrel
