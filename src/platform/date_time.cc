#include "platform/date_time.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace kestrel {

namespace {

// The longest text of a DateTime: six ints of 11 characters at most, their
// separators and " AM".
constexpr size_t kLongestText = 6 * 11 + 5 + 3 + 3;

// Writes `value` in decimal at `out`, with a leading zero below 10 when
// `two_digits`; returns the end. A large ticket query writes two dates a row,
// so the text is built in a local buffer and appended once.
char* PutNumber(char* out, int value, bool two_digits = false) {
  if (two_digits && value >= 0 && value < 10) *out++ = '0';
  return std::to_chars(out, out + 11, value).ptr;
}

char* PutDate(char* out, const DateTime& v) {
  out = PutNumber(out, v.month);
  *out++ = '/';
  out = PutNumber(out, v.day);
  *out++ = '/';
  return PutNumber(out, v.year);
}

char* PutTime(char* out, const DateTime& v) {
  out = PutNumber(out, v.hour % 12 == 0 ? 12 : v.hour % 12);
  *out++ = ':';
  out = PutNumber(out, v.minute, true);
  *out++ = ':';
  out = PutNumber(out, v.second, true);
  for (char c : std::string_view(v.hour < 12 ? " AM" : " PM")) *out++ = c;
  return out;
}

}  // namespace

std::string GeneralDateText(const DateTime& value) {
  std::string text;
  text.reserve(24);
  AppendGeneralDateText(text, value);
  return text;
}

void AppendGeneralDateText(std::string& out, const DateTime& value) {
  const bool midnight = value.hour == 0 && value.minute == 0 && value.second == 0;
  const bool zero_date = value.year == 1899 && value.month == 12 && value.day == 30;
  char text[kLongestText];
  char* end = text;
  if (!zero_date || midnight) end = PutDate(end, value);
  if (!midnight) {
    if (!zero_date) *end++ = ' ';
    end = PutTime(end, value);
  }
  out.append(text, end);
}

std::string Iso8601Text(const ZonedDateTime& value) {
  const DateTime& t = value.local;
  const int offset = value.utc_offset_minutes;
  const int offset_abs = offset < 0 ? -offset : offset;
  char text[128];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, value.millisecond, offset < 0 ? '-' : '+',
                offset_abs / 60, offset_abs % 60);
  return text;
}

}  // namespace kestrel
