/*
 * Turns the argument vector into tokens and answers questions about it without touching other
 * state. Request tokens and front-door options are read separately: the options compare the raw
 * single argument, untrimmed, while tokens are trimmed first.
 */
#include "main/command_line.h"

#include <string_view>

#include "platform/ascii_text.h"

namespace kestrel {

bool CommandLineIsEmpty(const std::vector<std::string>& arguments) {
  return arguments.empty() || (arguments.size() == 1 && arguments[0].empty());
}

std::vector<std::string> CommandLineTokens(const std::vector<std::string>& arguments) {
  std::vector<std::string> tokens;
  if (arguments.size() >= 2) {
    for (const std::string& argument : arguments) tokens.emplace_back(Trim(argument));
    return tokens;
  }
  // Trimming comes before splitting, so outer spaces give no empty tokens but inner ones do: " A
  // B " becomes "A", "", "B".
  const std::string_view text = arguments.empty() ? std::string_view() : Trim(arguments[0]);
  if (text.empty()) return tokens;
  size_t begin = 0;
  for (size_t pos; (pos = text.find(' ', begin)) != std::string_view::npos; begin = pos + 1) {
    tokens.emplace_back(text.substr(begin, pos - begin));
  }
  // The loop stops at the last space, so the text after it, or the whole text when it has no
  // space, is added here.
  tokens.emplace_back(text.substr(begin));
  return tokens;
}

bool CommandLineNamesNameAndDirectory(const std::vector<std::string>& arguments) {
  const std::vector<std::string> tokens = CommandLineTokens(arguments);
  // With "A  B" the second token is empty, so this is false although a third token follows.
  return tokens.size() >= 2 && !tokens[0].empty() && !tokens[1].empty();
}

FrontDoorOption FrontDoorOptionOf(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return FrontDoorOption::kNone;
  if (arguments[0] == "--help" || arguments[0] == "-h") return FrontDoorOption::kHelp;
  if (arguments[0] == "--version" || arguments[0] == "-V") return FrontDoorOption::kVersion;
  if (arguments[0] == "--check") return FrontDoorOption::kCheck;
  if (arguments[0] == "--probe") return FrontDoorOption::kProbe;
  if (arguments[0] == "--metrics") return FrontDoorOption::kMetrics;
  return FrontDoorOption::kNone;
}

}  // namespace kestrel
