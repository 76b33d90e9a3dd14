/*
 * Picks the key file's path: an explicit path is returned untouched, otherwise the running
 * program's folder decides.
 */
#include "login/win32/scramble_key_file.h"

#include "login/scramble_key_file.h"
#include "platform/windows/win32.h"

namespace kestrel::login {

std::string ScrambleKeyFilePathOnWindows(const std::string& explicit_path) {
  if (!explicit_path.empty()) return explicit_path;
  wchar_t buffer[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  std::string program = Utf8FromWide(std::wstring_view(buffer, length));
  // Drops the last backslash too: `C:\Apps\Login.exe` becomes `C:\Apps`.
  program.erase(program.find_last_of('\\'));
  return ScrambleKeyFilePath(program, '\\');
}

}  // namespace kestrel::login
