#include "platform/cryptography.h"

#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace kestrel {

// Nettle: small to load, which matters to a program that starts once per
// request, and its SHA-256 uses the processor's instructions where present.
std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                             size_t key_length) {
  if (iterations < 1 || key_length == 0) return {};
  std::string key(key_length, '\0');
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()),
                     static_cast<unsigned>(iterations), salt.size(),
                     reinterpret_cast<const uint8_t*>(salt.data()), key.size(),
                     reinterpret_cast<uint8_t*>(key.data()));
  return key;
}

std::string SystemRandomBytes(size_t count) {
  // getrandom waits only until the kernel's pool has first been seeded, and
  // needs no file descriptor (a run may have none left to spare).
  std::string bytes(count, '\0');
  size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    filled += static_cast<size_t>(got);
  }
  return bytes;
}

}  // namespace kestrel
