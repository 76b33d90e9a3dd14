#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel::sandbox_tool {

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A wrong command line: the message is shown with a pointer to --help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `word` is read as an option: it starts with "-", and is neither "-"
// alone nor a negative number.
bool LooksLikeOption(const std::string& word);

// A command's arguments: positionals in order and "--name value" options.
class ToolArguments {
 public:
  // Parses `words` (after the command name); only options in `known` are
  // accepted, each taking one value; any other word that looks like an
  // option is a UsageError, so a mistyped option never becomes a file name.
  // After "--" every word is a positional (a desk file named "-h").
  ToolArguments(const std::vector<std::string>& words, const std::vector<std::string>& known);

  // Requires exactly `count` positionals. Throws UsageError.
  void ExpectPositionals(size_t count) const;
  const std::string& Positional(size_t index) const { return positionals_.at(index); }
  std::optional<std::string> Option(const std::string& name) const;

 private:
  std::vector<std::string> positionals_;
  std::map<std::string, std::string> options_;
};

// A secret from option `option` or else environment variable `variable`;
// UsageError when neither gives a non-empty value.
std::string SecretFrom(const ToolArguments& arguments, const std::string& option,
                       const char* variable);

// A whole number for an object id; UsageError otherwise.
int64_t ObjectIdFrom(const std::string& text);

}  // namespace kestrel::sandbox_tool
