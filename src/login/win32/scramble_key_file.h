#pragma once

#include <string>

namespace kestrel::login {

// The key file the Win32 dialog uses: `explicit_path` when not empty, else
// ScrambleKeyFilePath of the program's own folder. UTF-8.
std::string ScrambleKeyFilePathOnWindows(const std::string& explicit_path);

}  // namespace kestrel::login
