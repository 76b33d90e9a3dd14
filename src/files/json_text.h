#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// Appends `text` as a JSON string, quotes included, that every JSON reader
// takes: '"' and '\' escaped, control characters as \n, \r, \t, \b, \f or
// \u00XX, well-formed UTF-8 kept as it is, and each byte that does not begin
// a well-formed UTF-8 sequence written as U+FFFD (JSON text is UTF-8, and a
// record must stay readable whatever bytes a request or server sent).
void AppendJsonString(std::string& out, std::string_view text);

// One JSON object written member by member, in the order added, on one line.
class JsonObjectText {
 public:
  JsonObjectText& Add(std::string_view key, std::string_view text);
  JsonObjectText& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObjectText& Add(std::string_view key, int64_t number);
  JsonObjectText& Add(std::string_view key, bool value);
  JsonObjectText& AddNull(std::string_view key);
  // A member whose value is JSON text already (an object or an array).
  JsonObjectText& AddJson(std::string_view key, std::string_view json);

  // The object's text, "{...}".
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

}  // namespace kestrel
