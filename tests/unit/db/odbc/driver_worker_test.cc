#include "db/odbc/driver_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace kestrel::db::odbc {
namespace {

using Clock = DriverWorker::Clock;
using std::chrono::hours;
using std::chrono::milliseconds;

TEST(DriverWorkerTest, RunsJobsInTurnAndPassesTheirFailuresOn) {
  DriverWorker worker;
  int runs = 0;
  EXPECT_TRUE(worker.Run([&] { ++runs; }, Clock::now() + hours(1)));
  EXPECT_TRUE(worker.Run([&] { ++runs; }, Clock::now() + hours(1)));
  EXPECT_EQ(runs, 2);
  EXPECT_THROW(worker.Run([] { throw std::runtime_error("driver"); }, Clock::now() + hours(1)),
               std::runtime_error);
  EXPECT_TRUE(worker.Run([&] { ++runs; }, Clock::now() + hours(1)));
  EXPECT_FALSE(worker.abandoned());
}

// A job held up past its time is left running; the worker refuses the rest,
// and goes without waiting for it.
TEST(DriverWorkerTest, JobThatOutlastsItsTimeIsAbandoned) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  {
    DriverWorker worker;
    EXPECT_FALSE(worker.Run(
        [gate] {
          std::unique_lock lock(gate->mutex);
          gate->opened.wait(lock, [&] { return gate->open; });
        },
        Clock::now() + milliseconds(50)));
    EXPECT_TRUE(worker.abandoned());
    bool ran = false;
    EXPECT_FALSE(worker.Run([&] { ran = true; }, Clock::now() + hours(1)));
    EXPECT_FALSE(ran);
  }
  std::lock_guard lock(gate->mutex);
  gate->open = true;  // lets the abandoned job end
  gate->opened.notify_all();
}

}  // namespace
}  // namespace kestrel::db::odbc
