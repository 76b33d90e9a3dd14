/*
 * Reads the login program's command line and builds its help text from one table, kOptions. The
 * parser scans the arguments from left to right, stores each value in the LoginCommand string its
 * row names, and keeps the first complaint while it goes on looking for a help or version request.
 * LoginUsage filters the same rows with the same Knows test, so a new row reaches both parser and
 * help. Nothing here prints or exits; the caller acts on the returned action.
 */
#include "login/login_options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "kestrel_version.h"

namespace kestrel::login {
namespace {

struct OptionEntry {
  // A pointer to member, so that a single assignment in the parser can fill the string of
  // whichever row matched.
  std::string LoginCommand::*value;
  std::string_view name;  // without the leading "--"
  std::string_view help;
  bool qt;
  bool win32;
};

constexpr std::array<OptionEntry, 3> kOptions{{
    {&LoginCommand::key_file, "key-file",
     "scramble key file (default: the file KESTREL_LOGIN_KEY_FILE names, else\n"
     "KestrelLogin.key beside the program)",
     true, true},
    {&LoginCommand::settings_file, "settings-file",
     "save into this INI file instead of the per-user settings store", true, false},
    {&LoginCommand::screenshot, "screenshot",
     "show the dialog with sample text, save a PNG of it to PATH and exit", true, false},
}};

// Compared with the whole argument before the table is searched, and the same for both views.
constexpr std::array<std::string_view, 5> kHelpSpellings{"--help", "-h", "-?", "--help-all", "/?"};

// Where the help texts start in LoginUsage.
constexpr size_t kHelpColumn = 24;

bool Knows(const OptionEntry& option, LoginView view) {
  return view == LoginView::kQt ? option.qt : option.win32;
}

}  // namespace

LoginCommand ParseLoginCommandLine(const std::vector<std::string>& arguments, LoginView view) {
  LoginCommand command;
  std::string refusal;
  // Keeps the first reason only: "--foo bar" is refused for '--foo', and the later complaint about
  // 'bar' is dropped.
  const auto refuse = [&refusal](std::string why) {
    if (refusal.empty()) refusal = std::move(why);
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (std::find(kHelpSpellings.begin(), kHelpSpellings.end(), argument) != kHelpSpellings.end()) {
      command.action = LoginCommand::Action::kHelp;
      return command;
    }
    if (argument == "--version") {
      command.action = LoginCommand::Action::kVersion;
      return command;
    }
    const OptionEntry* matched = nullptr;
    std::string_view given;
    bool has_value = false;
    for (const OptionEntry& option : kOptions) {
      if (!Knows(option, view) || !argument.starts_with("--")) continue;
      // For "--key-file=a=b" rest is "key-file=a=b"; the name has 8 characters, rest[8] is '=',
      // and given becomes "a=b". "--key-files" has 's' there and does not match.
      const std::string_view rest = argument.substr(2);
      if (rest == option.name) {
        matched = &option;
      } else if (rest.starts_with(option.name) && rest.size() > option.name.size() &&
                 rest[option.name.size()] == '=') {
        matched = &option;
        given = rest.substr(option.name.size() + 1);
        // Kept apart from given because "--key-file=" carries an empty value and must not swallow
        // the next argument.
        has_value = true;
      }
      if (matched != nullptr) break;
    }
    if (matched == nullptr) {
      refuse((argument.starts_with('-') ? "unknown option '" : "unexpected argument '") +
             std::string(argument) + "'");
      continue;
    }
    if (!has_value) {
      if (i + 1 == arguments.size()) {
        refuse("--" + std::string(matched->name) + " needs a path");
        continue;
      }
      given = arguments[++i];
    }
    // An option given twice keeps its last value.
    command.*(matched->value) = std::string(given);
  }
  if (!refusal.empty()) {
    command.action = LoginCommand::Action::kRefuse;
    command.refusal = refusal;
  }
  return command;
}

std::string LoginUsage(LoginView view) {
  std::string usage =
      "Usage: KestrelLogin [options]\nEnter and save the Kestrelbatch database login.\n\n";
  const auto line = [&usage](std::string_view spelling, std::string_view help) {
    std::string head = "  " + std::string(spelling);
    // "  --key-file PATH" is 17 characters and is padded to 24; a head of 24 or more still gets
    // one space before its help.
    head.resize(std::max(kHelpColumn, head.size() + 1), ' ');
    usage += head;
    // A help text's further lines start in the same column.
    for (const char c : help) {
      usage += c;
      if (c == '\n') usage += std::string(kHelpColumn, ' ');
    }
    usage += '\n';
  };
  for (const OptionEntry& option : kOptions) {
    if (Knows(option, view)) line("--" + std::string(option.name) + " PATH", option.help);
  }
  line("--version", "show the version and exit");
  line("--help", "show this text and exit");
  return usage;
}

std::string LoginVersionLine() {
  return std::string("KestrelLogin (Kestrelbatch) ") + kProjectVersion + "\n";
}

}  // namespace kestrel::login
