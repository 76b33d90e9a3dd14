#pragma once

// The scramble rules, without a toolkit: what a scramble key is, what a key
// file holds, and how a password is scrambled. The Qt and the Win32 dialog
// both use these.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "login/login_error_report.h"

namespace kestrel::login {

// Length of the installation's scramble key, in characters.
inline constexpr std::size_t kScrambleKeyLength = 8;

// Name of the key file installed beside the dialog program.
inline constexpr char kScrambleKeyFileName[] = "KestrelLogin.key";

// Environment variable that, when set and not empty, names the key file
// instead (tests, or an installation that keeps the key elsewhere).
inline constexpr char kScrambleKeyFileVariable[] = "KESTREL_LOGIN_KEY_FILE";

// A key file is tiny; a file longer than this is malformed without reading on.
inline constexpr std::size_t kMaxScrambleKeyFileBytes = 64;

// True when `key` is exactly kScrambleKeyLength printable ASCII characters
// (codes 32 to 126).
bool IsValidScrambleKey(std::string_view key);

// The description of a key file that cannot be used: `what` (the standard
// description of the error, or "Malformed scramble key"), the file, and what
// a valid key file holds. Never the file's content.
std::string DescribeScrambleKeyProblem(std::string_view what, std::string_view path);

// The key in the first bytes (at most kMaxScrambleKeyFileBytes + 1) of the key
// file at `path`: one line of exactly 8 printable ASCII characters, optionally
// ended by "\n" or "\r\n", and nothing else. Throws RunError 5 (Invalid
// procedure call or argument) for anything else.
std::string ScrambleKeyFromFileBytes(std::string_view bytes, std::string_view path);

// Scrambles `text` with `key`: each UTF-16 code unit at 0-based position p is
// XORed with the code of key character p mod 8, so the key repeats every 8
// characters and a character equal to its key character becomes code 0.
// Applying it to its own result with the same key gives back `text`.
// When `key` is not a valid key the error (5) is reported to `report` under
// "ScramblePassword" and the result is nullopt, so the clear text is never
// handed on as if scrambled.
std::optional<std::u16string> ScrambleText(std::u16string_view text, std::string_view key,
                                           const ErrorReporter& report);

}  // namespace kestrel::login
