/*
 * Turns the system time into local calendar fields, shifting tm's years since 1900 and zero-based
 * months to ordinary numbers.
 */
#include "platform/posix/posix_clock.h"

#include <ctime>

namespace kestrel {

DateTime PosixClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace kestrel
