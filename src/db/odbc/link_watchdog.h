#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrel::db::odbc {

// Bounds the back end's steps (a log-in, a procedure call) by the wall clock.
// The driver's own timeouts count only silence, so a server that trickles or
// floods can keep a step going for ever; when a step outlasts its deadline
// the watchdog runs `cut` once, from its own thread, which must make every
// driver call blocked on the server return (by cutting the link). The step
// then reports its timeout because Fired() says so.
//
// One step is timed at a time: Start replaces the step timed before, whose
// Stop and Fired then no longer act.
class LinkWatchdog {
 public:
  using Clock = std::chrono::steady_clock;
  // Identifies one timed step.
  using Step = uint64_t;

  explicit LinkWatchdog(std::function<void()> cut);
  ~LinkWatchdog();  // stops the watchdog's thread; nothing is cut afterwards
  LinkWatchdog(const LinkWatchdog&) = delete;
  LinkWatchdog& operator=(const LinkWatchdog&) = delete;

  // Times a step that must end by `deadline`.
  Step Start(Clock::time_point deadline);
  // Ends the timing of `step`, if it is still the one timed and has not fired.
  void Stop(Step step);
  // True when `step` outlasted its deadline and the link was cut for it.
  bool Fired(Step step) const;

 private:
  void Watch();

  std::function<void()> cut_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Step step_ = 0;
  bool timing_ = false;
  Step fired_ = 0;  // the step the link was last cut for (0: none)
  bool quit_ = false;
  Clock::time_point deadline_;
  std::thread thread_;  // last: it starts once the rest is ready
};

// Times one step on a watchdog for as long as it lives.
class TimedStep {
 public:
  TimedStep(LinkWatchdog& watchdog, std::chrono::seconds budget)
      : watchdog_(watchdog), step_(watchdog.Start(LinkWatchdog::Clock::now() + budget)) {}
  ~TimedStep() { Stop(); }
  TimedStep(const TimedStep&) = delete;
  TimedStep& operator=(const TimedStep&) = delete;

  // Ends the timing: the step is over.
  void Stop() { watchdog_.Stop(step_); }

  bool Fired() const { return watchdog_.Fired(step_); }

 private:
  LinkWatchdog& watchdog_;
  LinkWatchdog::Step step_;
};

}  // namespace kestrel::db::odbc
