#pragma once

#include <string>
#include <string_view>

namespace kestrel::db::sandbox {

// Passwords of database logins and desk users are stored only as salted
// PBKDF2-HMAC-SHA256 hashes (RFC 8018), in the text form
//   pbkdf2-sha256$<iterations>$<salt, hex>$<32-byte key, hex>
// The iteration count travels with each hash, so it can be raised later
// without invalidating stored ones.

// Iterations for new hashes. Every run checks one login hash and a ticket run
// one user hash, so this is sized to cost about a millisecond, not more: the
// desk is a local sandbox, and the desk file itself is the protected asset.
inline constexpr int kDefaultPasswordIterations = 2000;

// A new hash of `password` with a fresh random 16-byte salt. Throws
// std::runtime_error when the system's random source or library fails.
std::string HashPassword(std::string_view password, int iterations = kDefaultPasswordIterations);

// True when `password` matches `stored`; false for a malformed `stored`.
// The comparison takes the same time wherever the keys differ.
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace kestrel::db::sandbox
