#pragma once

#include <string>

namespace kestrel::login {

// The key file to use: `explicit_path` when not empty, else
// %KESTREL_LOGIN_KEY_FILE% when set and not empty, else KestrelLogin.key
// beside the program. UTF-8.
std::string ScrambleKeyFilePathOnWindows(const std::string& explicit_path);

// Reads the scramble key from the regular file at `path` (UTF-8), by the rules
// of scramble_text.h. Throws RunError: 53 (File not found) when nothing is
// there, 75 (Path/File access error) when it is not a regular file or cannot
// be read, 5 when its content is not a key line.
std::string LoadScrambleKeyFile(const std::string& path);

}  // namespace kestrel::login
