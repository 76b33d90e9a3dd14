// KestrelLogin on Windows: the login dialog drawn with Win32. Exit codes as
// login_dialog_model.h lists them.
#include <cstdio>
#include <string>
#include <vector>

#include "kestrel_version.h"
#include "login/login_dialog_model.h"
#include "login/win32/login_window.h"
#include "login/win32/scramble_key_file.h"
#include "platform/windows/win32.h"

#include <shellapi.h>

namespace {

constexpr char kUsage[] =
    "Usage: KestrelLogin [--key-file PATH]\n"
    "Enter and save the Kestrelbatch database login.\n\n"
    "  --key-file PATH  scramble key file (default: %KESTREL_LOGIN_KEY_FILE%, else\n"
    "                   KestrelLogin.key beside the program)\n"
    "  --version        show the version and exit\n"
    "  --help           show this text and exit\n";

std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(kestrel::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace

int main() {
  using namespace kestrel::login;
  std::string key_file;
  const std::vector<std::string> arguments = Arguments();
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--version") {
      std::printf("KestrelLogin (Kestrelbatch) %s\n", kestrel::kProjectVersion);
      return 0;
    }
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--key-file" && i + 1 < arguments.size()) {
      key_file = arguments[++i];
    } else if (argument.rfind("--key-file=", 0) == 0) {
      key_file = argument.substr(11);
    } else {
      std::fprintf(stderr, "KestrelLogin: unknown argument '%s'\n%s", argument.c_str(), kUsage);
      return kLoginBadCommandLine;
    }
  }
  return RunLoginWindow(ScrambleKeyFilePathOnWindows(key_file));
}
