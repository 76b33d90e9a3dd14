#pragma once

// The login dialog's command line, one table for both views: which options
// there are, which view knows each, how they are read and how the help text
// lists them. The Qt view and the Win32 view hand it their arguments (after
// the program name, as UTF-8) and act on the answer.
#include <string>
#include <vector>

namespace kestrel::login {

// The view that reads the command line: some options exist in one only.
enum class LoginView { kQt, kWin32 };

// What a command line asks for.
struct LoginCommand {
  enum class Action {
    kShowDialog,
    kHelp,     // print LoginUsage and exit 0
    kVersion,  // print LoginVersionLine and exit 0
    kRefuse,   // print "KestrelLogin: <refusal>" and the usage; exit kLoginBadCommandLine
  };
  Action action = Action::kShowDialog;
  std::string refusal;        // why the line is refused (kRefuse)
  std::string key_file;       // --key-file; empty: the installation's key file
  std::string settings_file;  // --settings-file (Qt); empty: the per-user store
  std::string screenshot;     // --screenshot (Qt); empty: show the dialog for use
};

// Reads `arguments` (without the program name). An option with a value is
// given as "--name VALUE" or "--name=VALUE". A request for help (--help, -h,
// -?, --help-all, /?) or the version (--version) is answered wherever it
// stands, even on a line that is otherwise refused; anything else the view
// does not know, a value missing, or a bare argument refuses the line.
LoginCommand ParseLoginCommandLine(const std::vector<std::string>& arguments, LoginView view);

// The help text of `view`: the usage line, what the program does, and the
// options of the table that the view knows.
std::string LoginUsage(LoginView view);

// "KestrelLogin (Kestrelbatch) <version>", with its line end.
std::string LoginVersionLine();

}  // namespace kestrel::login
