#pragma once

#include <QString>

#include <string>

#include "login/scramble_text.h"

namespace kestrel::login {

// The Qt dialog's spelling of the key-file rules of login/scramble_key_file.h.

// The key file to use: $KESTREL_LOGIN_KEY_FILE when set and not empty, else
// `<program_directory>/KestrelLogin.key`.
QString ScrambleKeyFilePath(const QString& program_directory);

// The key in the file at `path`, as ReadScrambleKeyFile reads it (RunError
// 53, 75 or 5 when it cannot be used; never the file's content in the text).
std::string LoadScrambleKey(const QString& path);

}  // namespace kestrel::login
