/*
 * Builds JSON text directly in a string. JsonObjectText writes keys and string values through
 * AppendJsonString; its adding methods call Key first, then append the value. The closing brace is
 * added only in the copy Text returns, so members can still follow.
 */
#include "files/json_text.h"

#include "platform/utf16.h"

namespace kestrel {

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
        // Skipping a single byte lets a well-formed sequence right after a bad byte survive.
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void JsonObjectText::Key(std::string_view key) {
  // text_ starts as "{", so a longer text already holds a member and needs a comma.
  if (text_.size() > 1) text_ += ',';
  AppendJsonString(text_, key);
  text_ += ':';
}

JsonObjectText& JsonObjectText::Add(std::string_view key, std::string_view text) {
  Key(key);
  AppendJsonString(text_, text);
  return *this;
}

JsonObjectText& JsonObjectText::Add(std::string_view key, int64_t number) {
  Key(key);
  text_ += std::to_string(number);
  return *this;
}

JsonObjectText& JsonObjectText::Add(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JsonObjectText& JsonObjectText::AddNull(std::string_view key) {
  Key(key);
  text_ += "null";
  return *this;
}

JsonObjectText& JsonObjectText::AddJson(std::string_view key, std::string_view json) {
  Key(key);
  // Goes in unescaped and unchecked: the caller must pass one complete JSON value.
  text_ += json;
  return *this;
}

}  // namespace kestrel
