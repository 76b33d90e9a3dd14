/*
 * Sorts a command's words into positionals and named options, and turns single arguments into
 * secrets or object ids. The constructor does all the parsing; the other functions read its result
 * or convert one text, and report bad input as UsageError.
 */
#include "tool_arguments.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/ascii_text.h"

namespace kestrel::sandbox_tool {

// Only the second character is examined for a digit, so "-5x" is a value too. The size test comes
// first to keep word[1] in range.
bool LooksLikeOption(const std::string& word) {
  // "-" alone and negative numbers (an object id) are values.
  return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

ToolArguments::ToolArguments(const std::vector<std::string>& words,
                             const std::vector<std::string>& known) {
  bool options_ended = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Only the first "--" is dropped; a later one is kept as a positional.
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || !LooksLikeOption(word)) {
      positionals_.push_back(word);
      continue;
    }
    // A word with a single dash, such as "-name", gets an empty name and is refused like an
    // unknown option. "--name=X" is refused too, as the whole "name=X" is looked up.
    const std::string name = word.rfind("--", 0) == 0 ? word.substr(2) : std::string();
    if (name.empty() || std::find(known.begin(), known.end(), name) == known.end()) {
      throw UsageError("unknown option " + word + " (an argument that starts with - follows --)");
    }
    if (i + 1 >= words.size()) throw UsageError("option " + word + " needs a value");
    // Takes the next word as it stands, even if it starts with a dash, and steps past it. A
    // repeated option keeps its last value.
    options_[name] = words[++i];
  }
}

void ToolArguments::ExpectPositionals(size_t count) const {
  if (positionals_.size() != count) {
    throw UsageError("expected " + std::to_string(count) +
                     (count == 1 ? " argument" : " arguments") + ", got " +
                     std::to_string(positionals_.size()));
  }
}

std::optional<std::string> ToolArguments::Option(const std::string& name) const {
  const auto it = options_.find(name);
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

std::string SecretFrom(const ToolArguments& arguments, const std::string& option,
                       const char* variable) {
  // An empty option value falls through to the environment variable.
  if (auto value = arguments.Option(option); value && !value->empty()) return *value;
  if (const char* value = std::getenv(variable); value && *value) return value;
  throw UsageError("no password given: set " + std::string(variable) + " (or use --" + option +
                   ")");
}

int64_t ObjectIdFrom(const std::string& text) {
  const std::optional<int64_t> value = ParseDecimalInteger(text);
  // The result is 64 bits wide but held to the 32-bit range: 2147483647 passes, 2147483648 is
  // refused. The test for no value must precede the dereferences.
  if (!value || *value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max()) {
    throw UsageError("object id must be a whole number: " + text);
  }
  return *value;
}

}  // namespace kestrel::sandbox_tool
