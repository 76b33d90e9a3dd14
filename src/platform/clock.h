#pragma once

#include "platform/date_time.h"

namespace kestrel {

// The local wall clock. The real one reads the system time; tests set it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

}  // namespace kestrel
