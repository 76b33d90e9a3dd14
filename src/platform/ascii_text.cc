/*
 * Trims, folds, compares and parses text byte by byte. The equality test adds a size check to the
 * prefix test, and both fold letters through the same helper as the lowercasing.
 */
#include "platform/ascii_text.h"

#include <limits>

namespace kestrel {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const size_t begin = text.find_first_not_of(blanks);
  // Text of blanks alone ends here, so the search from the back is sure to find a character.
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoringAsciiCase(a, b);
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::optional<int64_t> ParseDecimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a negative number: its range holds the most negative value.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool beyond = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, so value * 10 - digit cannot overflow. With value at
    // -922337203685477580, digit 8 passes and lands on kMin, while digit 9 raises the bound to
    // -922337203685477579 and sets `beyond`. The loop still runs on, so a later non-digit makes
    // the text no number.
    if (value < (kMin + digit) / 10) beyond = true;
    if (!beyond) value = value * 10 - digit;
  }
  if (beyond) return negative ? kMin : std::numeric_limits<int64_t>::max();
  // 9223372036854775808 without a minus accumulates to kMin, whose negation does not fit, so it
  // takes the upper limit.
  if (!negative) return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
  return value;
}

}  // namespace kestrel
