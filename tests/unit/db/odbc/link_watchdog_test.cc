#include "db/odbc/link_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrel::db::odbc {
namespace {

using Clock = LinkWatchdog::Clock;
using std::chrono::hours;
using std::chrono::seconds;

// Counts the cuts and lets a test wait for one.
class CutRecorder {
 public:
  std::function<void()> Cut() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++cuts_;
      changed_.notify_all();
    };
  }
  // Waits (a bound on a hang, not on speed) until `count` cuts were made.
  bool WaitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(60), [&] { return cuts_ >= count; });
  }
  int cuts() {
    std::lock_guard lock(mutex_);
    return cuts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int cuts_ = 0;
};

TEST(LinkWatchdogTest, StepPastItsDeadlineIsCutOnceAndKnowsIt) {
  CutRecorder recorder;
  LinkWatchdog watchdog(recorder.Cut());
  for (const Clock::time_point deadline : {Clock::now() - seconds(1), Clock::now()}) {
    const int before = recorder.cuts();
    const LinkWatchdog::Step step = watchdog.Start(deadline);
    ASSERT_TRUE(recorder.WaitFor(before + 1));
    EXPECT_TRUE(watchdog.Fired(step));
    watchdog.Stop(step);  // too late: it stays fired
    EXPECT_TRUE(watchdog.Fired(step));
    EXPECT_EQ(recorder.cuts(), before + 1);
  }
}

TEST(LinkWatchdogTest, StepThatEndsInTimeIsNeverCut) {
  CutRecorder recorder;
  {
    LinkWatchdog watchdog(recorder.Cut());
    const LinkWatchdog::Step step = watchdog.Start(Clock::now() + hours(1));
    watchdog.Stop(step);
    EXPECT_FALSE(watchdog.Fired(step));
    {
      const TimedStep timed(watchdog, seconds(3600));
      EXPECT_FALSE(timed.Fired());
    }
  }  // the watchdog ends without waiting for a deadline
  EXPECT_EQ(recorder.cuts(), 0);
}

TEST(LinkWatchdogTest, LaterStepReplacesTheEarlierOne) {
  CutRecorder recorder;
  LinkWatchdog watchdog(recorder.Cut());
  const LinkWatchdog::Step earlier = watchdog.Start(Clock::now() + hours(1));
  const LinkWatchdog::Step later = watchdog.Start(Clock::now());
  watchdog.Stop(earlier);  // no longer the one timed: the later step still runs out
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_TRUE(watchdog.Fired(later));
  EXPECT_FALSE(watchdog.Fired(earlier));
}

TEST(LinkWatchdogTest, TimedStepStoppedEarlyIsNotCutAfterwards) {
  CutRecorder recorder;
  LinkWatchdog watchdog(recorder.Cut());
  TimedStep timed(watchdog, seconds(3600));
  timed.Stop();
  // A step started and run out afterwards proves the watchdog was idle, not
  // waiting on the first deadline.
  const LinkWatchdog::Step next = watchdog.Start(Clock::now());
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_TRUE(watchdog.Fired(next));
  EXPECT_FALSE(timed.Fired());
  EXPECT_EQ(recorder.cuts(), 1);
}

}  // namespace
}  // namespace kestrel::db::odbc
