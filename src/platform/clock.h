#pragma once

#include "platform/date_time.h"

namespace kestrel {

// The local wall clock. The real one reads the system time; tests set it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // The same moment to the millisecond, with the offset from UTC that local
  // time has then, for records read across time zones. A clock that knows
  // no time zone tells its time as UTC.
  virtual ZonedDateTime NowZoned() { return ZonedDateTime{Now(), 0, 0}; }
};

}  // namespace kestrel
