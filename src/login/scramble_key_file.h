#pragma once

// The scramble key file, without a toolkit: where it is, how it is read, and
// how an installation makes its own. The Qt dialog, the Win32 dialog and the
// key tool (make-login-key, which every package runs) use these, so they
// agree on every rule.
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kestrel::login {

// The key file to use: $KESTREL_LOGIN_KEY_FILE when set and not empty, else
// KestrelLogin.key in `program_directory`, joined with `separator`.
std::string ScrambleKeyFilePath(std::string_view program_directory, char separator);

// Reads the key from the regular file at `path`, by the rules of
// ScrambleKeyFromFileBytes, without waiting on what is there: a FIFO or a
// device is refused before a byte is read (a dialog frozen on one could be
// neither used nor cancelled). Throws RunError: 53 (File not found) when
// nothing is there, 75 (Path/File access error) when it is no regular file
// or cannot be read, 5 when its content is not a key line. The description
// names the file, never its content.
std::string ReadScrambleKeyFile(const std::string& path);

// The characters a new key is drawn from: letters, digits and signs, but no
// space, quote, backslash or sign a command prompt treats as its own (& < > ^
// |), so an administrator can copy a key by hand.
inline constexpr std::string_view kNewScrambleKeyCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "!#%()*+,-./:=?@_{}~";

// `count` bytes from a random source; empty when it has none to give.
using RandomBytes = std::function<std::string(size_t count)>;

// A new key: kScrambleKeyLength characters of kNewScrambleKeyCharacters, each
// equally likely (a random byte that would favour some is drawn again).
// Empty when `random` gives nothing.
std::string NewScrambleKey(const RandomBytes& random);

// What MakeScrambleKeyFile did.
enum class KeyFileMade {
  kMade,  // the key is new at the path
  kKept,  // a file was there already and is left as it is
};

// Makes the installation's key file at `path` unless something is there
// already: an existing key is never changed, since the passwords saved with
// it would no longer read. `key` must be a valid key; it is written as one
// line ended by `line_end` into a file staged beside `path` and put in place
// whole, so a dialog reads the old state or the whole key. Throws RunError
// when the file cannot be written (its number, the path and the system's
// words); nothing is then left at the path.
KeyFileMade MakeScrambleKeyFile(FileSystem& files, const std::string& path, std::string_view key,
                                std::string_view line_end);

}  // namespace kestrel::login
