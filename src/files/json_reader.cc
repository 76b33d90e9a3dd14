#include "files/json_reader.h"

// GCC 12 at -O3 takes the move of a JsonValue (a variant holding strings,
// vectors and maps) into an optional for a read of uninitialised memory, a
// false alarm of its own; other compilers and levels see none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/utf16.h"

namespace kestrel {

const JsonValue* JsonValue::Member(std::string_view name) const {
  const Object* object = std::get_if<Object>(&value);
  if (object == nullptr) return nullptr;
  const auto found = object->find(name);
  return found == object->end() ? nullptr : &found->second;
}

std::optional<bool> JsonValue::Bool() const {
  if (const bool* b = std::get_if<bool>(&value)) return *b;
  return std::nullopt;
}

std::optional<int64_t> JsonValue::Integer() const {
  const double* number = std::get_if<double>(&value);
  // Beyond 9e15 a double no longer holds every integer; NaN fails too.
  if (number == nullptr || !(*number >= -9.0e15 && *number <= 9.0e15)) return std::nullopt;
  const auto whole = static_cast<int64_t>(*number);
  if (static_cast<double>(whole) != *number) return std::nullopt;
  return whole;
}

const std::string* JsonValue::Text() const { return std::get_if<std::string>(&value); }

const JsonValue::Array* JsonValue::Items() const { return std::get_if<Array>(&value); }

namespace {

constexpr int kMaxDepth = 64;

// The value of a number in JSON's grammar when a double holds it as the
// nearest double to the decimal: digits that make an integer below 2^53,
// scaled by a power of ten a double holds exactly (up to 1e22), so that one
// rounding gives the nearest double. Other numbers (more than 15 or so
// significant digits, extreme exponents) read as NaN, so the text around
// them still reads (RFC 8259 lets a reader limit numbers' precision). The
// journal writes only integers. Integer arithmetic keeps the maths library,
// and its load at every start, out of the programs.
double ExactNumber(std::string_view number) {
  constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kLargestPower = 22;
  constexpr double kNotHeld = std::numeric_limits<double>::quiet_NaN();

  size_t at = 0;
  const bool negative = !number.empty() && number[0] == '-';
  if (negative) ++at;
  uint64_t digits = 0;
  int scale = 0;          // the power of ten `digits` is multiplied by
  bool too_many = false;  // a non-zero digit did not fit in `digits`
  const auto take = [&](char c, bool fraction) {
    if (fraction) --scale;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (digits <= (kExactLimit - 1 - digit) / 10) {
      digits = digits * 10 + digit;
    } else if (digit == 0) {
      ++scale;  // a zero that does not fit is a power of ten
    } else {
      too_many = true;
    }
  };
  for (; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at)
    take(number[at], false);
  if (at < number.size() && number[at] == '.') {
    for (++at; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at) {
      take(number[at], true);
    }
  }
  if (at < number.size()) {  // e, E
    ++at;
    const bool exponent_negative = number[at] == '-';
    if (number[at] == '+' || number[at] == '-') ++at;
    int exponent = 0;
    for (; at < number.size(); ++at) {
      if (exponent < 100'000) exponent = exponent * 10 + (number[at] - '0');
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  if (digits == 0) return negative ? -0.0 : 0.0;
  if (too_many) return kNotHeld;
  // A large power with small digits: move what it can into the digits.
  while (scale > kLargestPower && digits <= (kExactLimit - 1) / 10) {
    digits *= 10;
    --scale;
  }
  if (scale < -kLargestPower || scale > kLargestPower) return kNotHeld;
  double value = static_cast<double>(digits);
  value = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
  return negative ? -value : value;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Whole() {
    std::optional<JsonValue> value = Value(0);
    SkipBlanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<JsonValue> Value(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    SkipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '{') return ObjectValue(depth);
    if (c == '[') return ArrayValue(depth);
    if (c == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      return JsonValue{std::move(*text)};
    }
    if (Word("null")) return JsonValue{nullptr};
    if (Word("true")) return JsonValue{true};
    if (Word("false")) return JsonValue{false};
    return Number();
  }

  std::optional<JsonValue> ObjectValue(int depth) {
    ++at_;
    JsonValue::Object object;
    if (Take('}')) return JsonValue{std::move(object)};
    do {
      SkipBlanks();
      std::optional<std::string> name = String();
      if (!name || !Take(':')) return std::nullopt;
      std::optional<JsonValue> member = Value(depth + 1);
      if (!member) return std::nullopt;
      object.insert_or_assign(std::move(*name), std::move(*member));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return JsonValue{std::move(object)};
  }

  std::optional<JsonValue> ArrayValue(int depth) {
    ++at_;
    JsonValue::Array items;
    if (Take(']')) return JsonValue{std::move(items)};
    do {
      std::optional<JsonValue> item = Value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    } while (Take(','));
    if (!Take(']')) return std::nullopt;
    return JsonValue{std::move(items)};
  }

  std::optional<JsonValue> Number() {
    // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const size_t start = at_;
    const auto digits = [&] {
      const size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return std::nullopt;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return std::nullopt;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return std::nullopt;
    }
    return JsonValue{ExactNumber(text_.substr(start, at_ - start))};
  }

  std::optional<unsigned> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return value;
  }

  std::optional<std::string> String() {
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    ++at_;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      switch (const char e = text_[at_++]) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<unsigned> code = Hex4();
          if (!code) return std::nullopt;
          uint32_t point = *code;
          if (point >= 0xD800 && point < 0xDC00 && Word("\\u")) {
            const std::optional<unsigned> low = Hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
          } else if (point >= 0xD800 && point < 0xE000) {
            point = 0xFFFD;  // a lone surrogate
          }
          AppendUtf8(static_cast<char32_t>(point), out);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<JsonValue> ReadJson(std::string_view text) { return Reader(text).Whole(); }

}  // namespace kestrel
