/*
 * Turns request text and database values into integers, and database values into text. Integer
 * conversion of text goes through TextToInteger and that of doubles through DoubleToInteger32;
 * both round half to even, check the range after rounding and throw RunError on failure. Text
 * conversion goes through ColumnText, which views or formats the value; OutputToText refuses NULL
 * before using it.
 */
#include "db/value_conversion.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/run_error.h"

namespace kestrel::db {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses sign, digits and fraction exactly (no floating point), rounds half to
// even and checks the range [min, max].
int64_t TextToInteger(std::string_view text, int64_t min, int64_t max) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::string_view s = text.substr(begin, end - begin);

  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    // Only one sign is taken, so the second one in "--5" fails the digit check below.
    s.remove_prefix(1);
  }
  const size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  // One side may be empty: "5." gives 5 and ".5" gives 0, while "", "+" and "." throw.
  if (whole.empty() && fraction.empty()) throw RunError(kTypeMismatch);
  for (char c : whole) {
    if (!IsDigit(c)) throw RunError(kTypeMismatch);
  }
  for (char c : fraction) {
    if (!IsDigit(c)) throw RunError(kTypeMismatch);
  }

  // Magnitude of the whole part, saturating well above any supported width.
  constexpr uint64_t kCap = uint64_t{1} << 40;
  uint64_t magnitude = 0;
  for (char c : whole) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps the next product far below the 64-bit limit, however long
    // the text is. Digits were checked earlier, so a long non-number is a type mismatch and not an
    // overflow.
    if (magnitude > kCap) throw RunError(kOverflow);
  }

  if (!fraction.empty()) {
    const char first = fraction.front();
    const bool rest_nonzero = fraction.find_first_not_of('0', 1) != std::string_view::npos;
    // An exact half goes up only from an odd magnitude: 2.5 stays 2, 3.5 becomes 4, 2.51 becomes
    // 3. The sign is applied afterwards, so -2.5 gives -2.
    const bool round_up = first > '5' || (first == '5' && (rest_nonzero || magnitude % 2 == 1));
    if (round_up) ++magnitude;
  }

  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // Rounding can leave the range: for 16 bits "32767.4" fits, but "32767.5" becomes 32768 and
  // throws.
  if (value < min || value > max) throw RunError(kOverflow);
  return value;
}

// Half to even, as the default rounding mode rounds, in integer arithmetic:
// the maths library is not worth loading at every start for this. `d` lies
// strictly between int32's bounds widened by one.
int64_t RoundHalfToEven(double d) {
  const auto whole = static_cast<int64_t>(d);          // toward zero
  const double rest = d - static_cast<double>(whole);  // exact at this size
  // The cast dropped the fraction, so rest carries the sign of d: 3.5 leaves 0.5 over 3 and gives
  // 4, -3.5 gives -4.
  if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0)) return whole + 1;
  if (rest < -0.5 || (rest == -0.5 && whole % 2 != 0)) return whole - 1;
  return whole;
}

int32_t DoubleToInteger32(double d) {
  constexpr double kBelow = std::numeric_limits<int32_t>::min() - 1.0;
  constexpr double kAbove = std::numeric_limits<int32_t>::max() + 1.0;
  // This must precede the cast in RoundHalfToEven, which is undefined for NaN or values int64
  // cannot hold. 2147483647.5 still passes here, rounds to 2147483648 and is caught by the second
  // check.
  if (!(d > kBelow && d < kAbove)) throw RunError(kOverflow);  // NaN too
  const int64_t rounded = RoundHalfToEven(d);
  if (rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    throw RunError(kOverflow);
  }
  return static_cast<int32_t>(rounded);
}

std::string NumberText(double d) {
  char buffer[64];
  // At most 15 significant digits, without trailing zeros; from 1E+15 upwards the exponent form
  // appears.
  std::snprintf(buffer, sizeof buffer, "%.15G", d);
  return buffer;
}

}  // namespace

int32_t TextToInteger32(std::string_view text) {
  return static_cast<int32_t>(TextToInteger(text, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}

int16_t TextToInteger16(std::string_view text) {
  return static_cast<int16_t>(TextToInteger(text, std::numeric_limits<int16_t>::min(),
                                            std::numeric_limits<int16_t>::max()));
}

int32_t OutputToInteger32(const DbValue& value) {
  struct Visitor {
    int32_t operator()(DbEmpty) const { return 0; }
    int32_t operator()(DbNull) const { throw RunError(kInvalidUseOfNull); }
    int32_t operator()(int64_t v) const {
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        throw RunError(kOverflow);
      }
      return static_cast<int32_t>(v);
    }
    int32_t operator()(double v) const { return DoubleToInteger32(v); }
    int32_t operator()(const std::string& v) const { return TextToInteger32(v); }
    int32_t operator()(const DateTime&) const { throw RunError(kTypeMismatch); }
  };
  return std::visit(Visitor{}, value);
}

std::string OutputToText(const DbValue& value) {
  // ColumnToText would turn NULL into "", so the check has to come first.
  if (IsNull(value)) throw RunError(kInvalidUseOfNull);
  return ColumnToText(value);
}

std::string ColumnToText(const DbValue& value) {
  std::string buffer;
  // The view may point into the local buffer, so it is copied before returning.
  return std::string(ColumnText(value, buffer));
}

std::string_view ColumnText(const DbValue& value, std::string& buffer) {
  // The view points into `value` here and `buffer` keeps its old content, so callers must use the
  // returned view.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  // Clearing drops text from an earlier call, which the date branch would append to and NULL or
  // Empty would return.
  buffer.clear();
  if (const auto* number = std::get_if<int64_t>(&value)) {
    // The longest int64_t takes 20 characters with its sign, so to_chars has room and its error
    // code needs no check.
    char digits[24];
    buffer.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
  } else if (const auto* real = std::get_if<double>(&value)) {
    buffer = NumberText(*real);
  } else if (const auto* date = std::get_if<DateTime>(&value)) {
    AppendGeneralDateText(buffer, *date);
  }  // NULL and Empty: no text
  return buffer;
}

}  // namespace kestrel::db
