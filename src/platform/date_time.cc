#include "platform/date_time.h"

#include <charconv>

namespace kestrel {

namespace {

// Appends `value` in decimal, with a leading zero below 10 when `two_digits`.
void AppendNumber(std::string& out, int value, bool two_digits = false) {
  if (two_digits && value >= 0 && value < 10) out += '0';
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendDate(std::string& out, const DateTime& v) {
  AppendNumber(out, v.month);
  out += '/';
  AppendNumber(out, v.day);
  out += '/';
  AppendNumber(out, v.year);
}

void AppendTime(std::string& out, const DateTime& v) {
  AppendNumber(out, v.hour % 12 == 0 ? 12 : v.hour % 12);
  out += ':';
  AppendNumber(out, v.minute, true);
  out += ':';
  AppendNumber(out, v.second, true);
  out += v.hour < 12 ? " AM" : " PM";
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
  if (!zero_date || midnight) AppendDate(out, value);
  if (!midnight) {
    if (!zero_date) out += ' ';
    AppendTime(out, value);
  }
}

}  // namespace kestrel
