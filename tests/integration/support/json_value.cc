/*
 * Reads one JSON text by recursive descent into a JsonValue tree. JsonValue::Parse builds a Parser
 * over the text and calls Document, which reads one value and then insists on the end of the text.
 * Value picks a reader from the next character, and the object and array readers call Value again
 * for what they hold. All of them share the cursor pos_, which only moves forward. An error leaves
 * through Fail as an exception, so no partial tree is returned.
 */
#include "support/json_value.h"

#include <cstdlib>
#include <stdexcept>

namespace kestrel::testing {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonValue Document() {
    JsonValue value = Value();
    SkipBlanks();
    if (pos_ != text_.size()) Fail("trailing characters");
    return value;
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(pos_));
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  char Peek() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("unexpected end");
    return text_[pos_];
  }

  // The caller has looked at the first letter only. substr shortens its result at the end of the
  // text, so a cut-off "tru" compares unequal and fails instead of being read past the end.
  void Expect(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) Fail("unexpected word");
    pos_ += word.size();
  }

  JsonValue Value() {
    // Peek also moves pos_ past blanks, so each reader starts exactly on the first character of
    // its value.
    switch (Peek()) {
      case '{':
        return ObjectValue();
      case '[':
        return ArrayValue();
      case '"':
        return JsonValue(StringValue());
      case 't':
        Expect("true");
        return JsonValue(true);
      case 'f':
        Expect("false");
        return JsonValue(false);
      case 'n':
        Expect("null");
        return JsonValue();
      default:
        return NumberValue();
    }
  }

  JsonValue ObjectValue() {
    ++pos_;
    JsonValue::Object members;
    if (Peek() == '}') {
      ++pos_;
      return JsonValue(std::move(members));
    }
    for (;;) {
      if (Peek() != '"') Fail("expected a key");
      std::string key = StringValue();
      if (Peek() != ':') Fail("expected ':'");
      ++pos_;
      // The right side of the assignment runs first (C++17), so the key is moved and the entry
      // made only once the value has been read. A repeated key keeps its last value.
      members[std::move(key)] = Value();
      const char c = Peek();
      ++pos_;
      if (c == '}') return JsonValue(std::move(members));
      if (c != ',') Fail("expected ',' or '}'");
    }
  }

  JsonValue ArrayValue() {
    ++pos_;
    JsonValue::Array items;
    if (Peek() == ']') {
      ++pos_;
      return JsonValue(std::move(items));
    }
    for (;;) {
      items.push_back(Value());
      const char c = Peek();
      ++pos_;
      if (c == ']') return JsonValue(std::move(items));
      if (c != ',') Fail("expected ',' or ']'");
    }
  }

  unsigned Hex4() {
    if (pos_ + 4 > text_.size()) Fail("short escape");
    const std::string digits(text_.substr(pos_, 4));
    pos_ += 4;
    return static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 16));
  }

  // Cuts the code into six-bit groups behind a first byte that tells the length: 0xE9 becomes C3
  // A9, and 0x20AC becomes E2 82 AC.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string StringValue() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) Fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) Fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = Hex4();
          // A character past 0xFFFF arrives as two escapes, each carrying ten bits: D83D then DE00
          // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            code = 0x10000 + ((code - 0xD800) << 10) + (Hex4() - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default: out += e; break;  // '"', '\\', '/'
      }
    }
  }

  JsonValue NumberValue() {
    // strtod needs a terminated string, which a string_view does not promise, hence the copy. The
    // distance to end is the length of the number; zero means that no value starts here, as in
    // "[1,]", where ']' lands in this reader.
    const std::string rest(text_.substr(pos_));
    char* end = nullptr;
    const double d = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) Fail("unexpected character");
    pos_ += static_cast<size_t>(end - rest.c_str());
    return JsonValue(d);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

JsonValue JsonValue::Parse(std::string_view text) { return Parser(text).Document(); }

}  // namespace kestrel::testing
