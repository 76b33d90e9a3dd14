/*
 * Converts dates between fields, text and epoch milliseconds. The general form is built by small
 * writers that each take a position in a caller's buffer and return the new end, so their calls
 * chain. The ISO form is fixed in width, which lets the parser check separators and digits by
 * position. The epoch conversion counts whole days first, then adds the time of day and takes off
 * the UTC offset.
 */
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
  // The 11 characters allowed to to_chars hold the longest int, -2147483648; no terminating null
  // is written, so the returned end is what bounds the text.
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
  // Hours 0 and 12 both show as 12, and 13 shows as 1; the suffix tells them apart.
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
  // A zero date at midnight still writes its date, 12/30/1899, since leaving out both parts would
  // give empty text.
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
  // The sign is printed on its own, so the division and remainder must work on the magnitude: -330
  // gives "-05:30".
  const int offset_abs = offset < 0 ? -offset : offset;
  char text[128];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, value.millisecond, offset < 0 ? '-' : '+',
                offset_abs / 60, offset_abs % 60);
  return text;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (Howard Hinnant's days_from_civil).
int64_t DaysFromCivil(int year, int month, int day) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the year's end, where it shifts no later month.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: -1 gives era -1 and year_of_era 399, where plain division
  // would give era 0 and a negative year_of_era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era is 400 years, or 146097 days. For 1970-01-01, era 4 gives 584388 and day_of_era is
  // 135080; their sum is 719468, so the result is 0.
  return era * 146097 + day_of_era - 719468;
}

// The number of `digits` decimal digits at `text[at]`, or -1.
int DigitsAt(std::string_view text, size_t at, size_t digits) {
  if (at + digits > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    // Signs and blanks count as non-digits, so -1 can only mean failure.
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<ZonedDateTime> ParseIso8601(std::string_view text) {
  // "YYYY-MM-DDThh:mm:ss.mmm+hh:mm", 29 characters.
  if (text.size() != 29 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || (text[23] != '+' && text[23] != '-') || text[26] != ':')
    return std::nullopt;
  const int fields[] = {DigitsAt(text, 0, 4),  DigitsAt(text, 5, 2),  DigitsAt(text, 8, 2),
                        DigitsAt(text, 11, 2), DigitsAt(text, 14, 2), DigitsAt(text, 17, 2),
                        DigitsAt(text, 20, 3), DigitsAt(text, 24, 2), DigitsAt(text, 27, 2)};
  for (const int field : fields) {
    if (field < 0) return std::nullopt;
  }
  ZonedDateTime value;
  value.local = DateTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  value.millisecond = fields[6];
  // The sign covers hours and minutes together: "-05:30" is -(5 * 60 + 30) = -330.
  value.utc_offset_minutes = (text[23] == '-' ? -1 : 1) * (fields[7] * 60 + fields[8]);
  return value;
}

int64_t UnixMilliseconds(const ZonedDateTime& value) {
  const DateTime& t = value.local;
  const int64_t local_seconds =
      DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  // Local time east of Greenwich runs ahead of UTC, so the offset is subtracted: 1970-01-01 01:00
  // at +60 minutes gives 0.
  return (local_seconds - int64_t{value.utc_offset_minutes} * 60) * 1000 + value.millisecond;
}

// Formatting through a double rounds instead of cutting off: 1999 ms with one decimal reads "2.0".
std::string SecondsText(std::chrono::steady_clock::duration elapsed, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals,
                std::chrono::duration<double>(elapsed).count());
  return text;
}

}  // namespace kestrel
