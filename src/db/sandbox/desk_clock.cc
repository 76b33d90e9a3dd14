/*
 * Reads the desk's date texts in two tries: a strict fixed-width reader for the form the desk
 * writes, then sscanf for looser spellings such as a one-digit month.
 */
#include "db/sandbox/desk_clock.h"

#include <cstdio>
#include <string>

namespace kestrel::db::sandbox {

namespace {

// The exact form the desk writes, "YYYY-MM-DD hh:mm:ss", read without sscanf:
// a large ticket query reads tens of thousands of dates.
std::optional<DateTime> ParseExactDeskDate(std::string_view text) {
  static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  // sizeof counts the terminating NUL, so the length asked for is 20 - 1 = 19.
  if (text.size() != sizeof kShape - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the shape accepts a digit; every other character must match itself.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&text](size_t at, size_t digits) {
    int value = 0;
    // The shape test has passed, so these are digits: "2024" builds up as 2, 20, 202, 2024.
    for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  DateTime t;
  t.year = number(0, 4);
  t.month = number(5, 2);
  t.day = number(8, 2);
  t.hour = number(11, 2);
  t.minute = number(14, 2);
  t.second = number(17, 2);
  return t;
}

}  // namespace

std::optional<DateTime> ParseDeskDate(std::string_view text) {
  if (auto exact = ParseExactDeskDate(text)) return exact;
  // sscanf needs a terminating NUL, which a string_view does not promise.
  const std::string terminated(text);
  DateTime t;
  char trailing = 0;
  // The final %c catches leftover text: "2024-1-5 9:03:07" converts 6 items and is accepted, while
  // an added "x" makes it 7 and is refused.
  if (std::sscanf(terminated.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day,
                  &t.hour, &t.minute, &t.second, &trailing) != 6) {
    return std::nullopt;
  }
  return t;
}

}  // namespace kestrel::db::sandbox
