// KestrelLogin on Windows: the login dialog drawn with Win32. Exit codes as
// login_dialog_model.h lists them.
#include <cstdio>
#include <string>
#include <vector>

#include "login/login_dialog_model.h"
#include "login/login_options.h"
#include "login/win32/login_window.h"
#include "login/win32/scramble_key_file.h"
#include "platform/windows/win32.h"

#include <shellapi.h>

namespace {

// Reads the wide command line from Windows rather than main's parameters, so characters outside
// the ANSI code page reach the parser intact as UTF-8.
std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Starts at 1 because entry 0 is the program itself, not an option.
  for (int i = 1; i < count; ++i) arguments.push_back(kestrel::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace

int main() {
  using namespace kestrel::login;
  const LoginCommand command = ParseLoginCommandLine(Arguments(), LoginView::kWin32);
  switch (command.action) {
    case LoginCommand::Action::kHelp:
      std::fputs(LoginUsage(LoginView::kWin32).c_str(), stdout);
      return 0;
    case LoginCommand::Action::kVersion:
      std::fputs(LoginVersionLine().c_str(), stdout);
      return 0;
    // A refused command line goes to standard error, reason first and usage after it, while help
    // and version go to standard output and end with 0.
    case LoginCommand::Action::kRefuse:
      std::fprintf(stderr, "KestrelLogin: %s\n%s", command.refusal.c_str(),
                   LoginUsage(LoginView::kWin32).c_str());
      return kLoginBadCommandLine;
    case LoginCommand::Action::kShowDialog:
      break;
  }
  // Only kShowDialog gets this far. An empty `key_file` makes the path fall back to the program's
  // own folder.
  return RunLoginWindow(ScrambleKeyFilePathOnWindows(command.key_file));
}
