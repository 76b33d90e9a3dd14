#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

// The system's cryptography: a maintained library on POSIX, CNG (bcrypt.dll)
// on Windows. Byte strings in and out, so callers choose their own text form.

// The PBKDF2-HMAC-SHA256 key (RFC 8018) of `password` and `salt`: `key_length`
// bytes after `iterations` rounds (at least 1). Empty when the system cannot
// derive it, which a caller treats as a key that matches nothing.
std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                             size_t key_length);

// `count` bytes from the system's cryptographic random source; empty when it
// cannot give them.
std::string SystemRandomBytes(size_t count);

}  // namespace kestrel
