#pragma once

#include <chrono>
#include <functional>

namespace kestrel::db::sandbox {

// How long one desk connection (one run) waits, in all, for locks other
// processes hold: long enough that fifty runs started at once all get their
// turn, and the bound a run keeps on a desk that stays busy.
inline constexpr int kBusyPatienceSeconds = 10;

// The waiting a desk connection does while another process holds the desk.
// The allowance is spent across every wait of the connection, not granted
// anew to each statement: a desk that stays busy costs a run one allowance,
// however many steps the run still takes (opening, reading the login,
// writing), and once it is spent every busy step fails at once.
class BusyPatience {
 public:
  using Milliseconds = std::chrono::milliseconds;
  // Sleeps about `wanted` and returns the time that really passed.
  using Sleeper = std::function<Milliseconds(Milliseconds wanted)>;

  explicit BusyPatience(Milliseconds allowance = std::chrono::seconds(kBusyPatienceSeconds),
                        Sleeper sleep = {});

  // Before retry number `attempt` (0 first) of a busy step: sleeps a short,
  // growing while and returns true, or returns false when the allowance is
  // spent.
  bool WaitBeforeRetry(int attempt);

  Milliseconds left() const { return left_; }

 private:
  Milliseconds left_;
  Sleeper sleep_;
};

}  // namespace kestrel::db::sandbox
