// The dialogs' one command-line table: what each view accepts, how a value is
// given, what wins on a mixed line, and the help text both print from it.
#include "login/login_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::login {
namespace {

using Action = LoginCommand::Action;

TEST(LoginOptionsTest, ReadsEachViewsOptionsAndRefusesTheRest) {
  const struct {
    LoginView view;
    std::vector<std::string> arguments;
    Action action;
    std::string key_file, settings_file, screenshot, refusal;
  } cases[] = {
      {LoginView::kQt, {}, Action::kShowDialog, "", "", "", ""},
      {LoginView::kWin32,
       {"--key-file", "C:\\k y\\a.key"},
       Action::kShowDialog,
       "C:\\k y\\a.key",
       "",
       "",
       ""},
      {LoginView::kQt,
       {"--key-file=/k=1", "--settings-file", "/s.ini", "--screenshot=/p.png"},
       Action::kShowDialog,
       "/k=1",
       "/s.ini",
       "/p.png",
       ""},
      // An empty value is a value: the default is taken.
      {LoginView::kQt, {"--key-file="}, Action::kShowDialog, "", "", "", ""},
      // Win32 draws no screenshot and keeps its entries in the registry.
      {LoginView::kWin32,
       {"--settings-file", "/s.ini"},
       Action::kRefuse,
       "",
       "",
       "",
       "unknown option '--settings-file'"},
      {LoginView::kWin32,
       {"--screenshot=/p.png"},
       Action::kRefuse,
       "",
       "",
       "",
       "unknown option '--screenshot=/p.png'"},
      {LoginView::kQt, {"--key-file"}, Action::kRefuse, "", "", "", "--key-file needs a path"},
      {LoginView::kQt,
       {"--key-filex=/k"},
       Action::kRefuse,
       "",
       "",
       "",
       "unknown option '--key-filex=/k'"},
      {LoginView::kQt, {"extra"}, Action::kRefuse, "", "", "", "unexpected argument 'extra'"},
      // The first fault is the one told.
      {LoginView::kWin32, {"-x", "--key-file"}, Action::kRefuse, "", "", "", "unknown option '-x'"},
      // Help and the version are answered wherever they stand.
      {LoginView::kQt, {"-platform", "offscreen", "-h"}, Action::kHelp, "", "", "", ""},
      {LoginView::kWin32, {"/?"}, Action::kHelp, "", "", "", ""},
      {LoginView::kQt, {"--help-all"}, Action::kHelp, "", "", "", ""},
      {LoginView::kWin32, {"--bogus", "--version"}, Action::kVersion, "", "", "", ""},
      // A value is taken as it is, even when it looks like an option.
      {LoginView::kQt, {"--key-file", "--help"}, Action::kShowDialog, "--help", "", "", ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + ' ';
    SCOPED_TRACE(line);
    const LoginCommand command = ParseLoginCommandLine(c.arguments, c.view);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.key_file, c.key_file);
    EXPECT_EQ(command.settings_file, c.settings_file);
    EXPECT_EQ(command.screenshot, c.screenshot);
    EXPECT_EQ(command.refusal, c.refusal);
  }
}

TEST(LoginOptionsTest, HelpListsTheOptionsOfItsViewOnly) {
  const std::string qt = LoginUsage(LoginView::kQt);
  const std::string win32 = LoginUsage(LoginView::kWin32);
  for (const std::string& usage : {qt, win32}) {
    EXPECT_TRUE(usage.starts_with("Usage: KestrelLogin [options]\n")) << usage;
    EXPECT_NE(usage.find("  --key-file PATH       scramble key file (default: the file "
                         "KESTREL_LOGIN_KEY_FILE names, else\n"
                         "                        KestrelLogin.key beside the program)\n"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("  --help                show this text and exit\n"), std::string::npos)
        << usage;
  }
  EXPECT_NE(qt.find("--settings-file PATH"), std::string::npos);
  EXPECT_NE(qt.find("--screenshot PATH"), std::string::npos);
  EXPECT_EQ(win32.find("--settings-file"), std::string::npos);
  EXPECT_EQ(win32.find("--screenshot"), std::string::npos);
}

TEST(LoginOptionsTest, VersionLineNamesTheProgramAndItsSuite) {
  EXPECT_TRUE(LoginVersionLine().starts_with("KestrelLogin (Kestrelbatch) "));
  EXPECT_TRUE(LoginVersionLine().ends_with("\n"));
}

}  // namespace
}  // namespace kestrel::login
