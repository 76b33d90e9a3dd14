#pragma once

#include <string>

namespace kestrel::login {

// Shows the "Database Login" dialog (the dialog model drawn with the Win32
// dialog manager and the common controls) until OK saves or the user
// cancels; saves into the per-user registry with the key file at
// `key_file_path`. Returns the program's exit code (login_dialog_model.h).
int RunLoginWindow(const std::string& key_file_path);

}  // namespace kestrel::login
