#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "login/scramble_text.h"

namespace kestrel::login {

// The key file to use: $KESTREL_LOGIN_KEY_FILE when set and not empty, else
// `<program_directory>/KestrelLogin.key`.
QString ScrambleKeyFilePath(const QString& program_directory);

// Reads the scramble key from `path`: one line of exactly 8 printable ASCII
// characters, optionally ended by "\n" or "\r\n", and nothing else.
// Returns the 8 characters. Throws RunError when the key cannot be used:
// 53 (File not found) when the file is missing, 75 (Path/File access error)
// when it cannot be read or is no regular file (a folder, a FIFO, a device:
// never opened in a way that could wait), 5 (Invalid procedure call or
// argument) when its
// content is not such a line. The description names the file and says what a
// valid key file holds; it never contains the file's content.
std::string LoadScrambleKey(const QString& path);

}  // namespace kestrel::login
