#include "platform/date_time.h"

#include <cstdio>

namespace kestrel {

namespace {

std::string DateText(const DateTime& v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d", v.month, v.day, v.year);
  return buffer;
}

std::string TimeText(const DateTime& v) {
  const int hour12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", hour12, v.minute, v.second,
                v.hour < 12 ? "AM" : "PM");
  return buffer;
}

}  // namespace

std::string GeneralDateText(const DateTime& value) {
  const bool midnight = value.hour == 0 && value.minute == 0 && value.second == 0;
  const bool zero_date = value.year == 1899 && value.month == 12 && value.day == 30;
  if (midnight) return DateText(value);
  if (zero_date) return TimeText(value);
  return DateText(value) + " " + TimeText(value);
}

}  // namespace kestrel
