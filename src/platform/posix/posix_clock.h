#pragma once

#include "platform/clock.h"

namespace kestrel {

// The system clock read as local time.
class PosixClock : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace kestrel
