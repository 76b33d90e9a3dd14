#include "db/sandbox/desk_clock.h"

#include <cstdio>

namespace kestrel::db::sandbox {

std::optional<DateTime> ParseDeskDate(const std::string& text) {
  DateTime t;
  char trailing = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &trailing) != 6) {
    return std::nullopt;
  }
  return t;
}

}  // namespace kestrel::db::sandbox
