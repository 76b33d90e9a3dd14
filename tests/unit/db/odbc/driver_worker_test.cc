#include "db/odbc/driver_worker.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/db_error.h"
#include "platform/thread_binding.h"

namespace kestrel::db::odbc {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

const DbError kTimeout{kHresultTimeout, "Timeout expired", kOwnSource, "HYT00", 0};
const DbError kLinkLost{kHresultFail, "Communication link failure", kOwnSource, "08S01", 0};

// The records a DatabaseFailure from `body` carries; empty when none is thrown.
template <typename Body>
std::vector<DbError> FailureOf(Body&& body) {
  try {
    body();
  } catch (const DatabaseFailure& failure) {
    return failure.records();
  }
  return {};
}

// Holds a job until it is opened. An abandoned job may still be waking up
// in it after the test ends, so a gate lives to the end of the process
// (see LastingGate).
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  void Wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  }
  void Open() {
    const std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
};

// A gate that is never freed, and stays reachable so that no leak check
// counts it.
Gate* LastingGate() {
  static auto* const gates = new std::vector<std::unique_ptr<Gate>>;
  return gates->emplace_back(std::make_unique<Gate>()).get();
}

TEST(DriverWorkerTest, RunsJobsInTurnAndPassesTheirFailuresOn) {
  DriverWorker worker({hours(1), hours(1), hours(1)});
  worker.BeginStep(DriverStep::kCall);
  int runs = 0;
  std::thread::id ran_on;
  worker.Run([runs = &runs, ran_on = &ran_on] {
    ++*runs;
    *ran_on = std::this_thread::get_id();
  });
  worker.Run([runs = &runs] { ++*runs; });
  EXPECT_EQ(runs, 2);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  const DbError driver{kHresultServerError, "Refused", "[FreeTDS]", "42000", 50000};
  EXPECT_EQ(
      FailureOf([&] { worker.Run([driver = &driver] { throw DatabaseFailure({*driver}); }); }),
      std::vector<DbError>{driver});
  worker.Run([runs = &runs] { ++*runs; });
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(worker.ran_out());
}

// The caller waits while a job runs: both keep to the processor the caller
// was on when the worker was made.
TEST(DriverWorkerTest, JobsRunOnTheProcessorOfTheirCaller) {
  if (!ThreadBinding(CurrentProcessor()).bound())
    GTEST_SKIP() << "this system does not bind threads";
  DriverWorker worker({hours(1), hours(1), hours(1)});
  worker.BeginStep(DriverStep::kCall);
  for (int i = 0; i < 5; ++i) {
    Processor ran_on;
    worker.Run([ran_on = &ran_on] { *ran_on = CurrentProcessor(); });
    EXPECT_EQ(ran_on, CurrentProcessor());
  }
}

// Each kind of step has its own time: a job of the length that outlasts a
// log-in's time fits in a call's.
TEST(DriverWorkerTest, EachStepHasTheTimeOfItsKind) {
  DriverWorker worker({milliseconds(20), hours(1), hours(1)});
  worker.BeginStep(DriverStep::kCall);
  worker.Run([] { std::this_thread::sleep_for(milliseconds(100)); });
  EXPECT_FALSE(worker.ran_out());

  Gate* const gate = LastingGate();
  worker.BeginStep(DriverStep::kLogIn);
  EXPECT_EQ(FailureOf([&] { worker.Run([gate] { gate->Wait(); }); }),
            std::vector<DbError>{kTimeout});
  EXPECT_TRUE(worker.ran_out());
  gate->Open();
}

// A call held up past its time fails with the timeout; the job is left
// running, every later call fails at once as a lost link without reaching
// the driver, and the worker goes without waiting for the job. The caller
// no longer shares the job's processor.
TEST(DriverWorkerTest, CallThatOutlastsItsTimeIsLeftToTheDriver) {
  Gate* const gate = LastingGate();
  {
#if defined(__linux__)
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
#endif
    DriverWorker worker({hours(1), milliseconds(50), hours(1)});
    worker.BeginStep(DriverStep::kCall);
    EXPECT_EQ(FailureOf([&] { worker.Run([gate] { gate->Wait(); }); }),
              std::vector<DbError>{kTimeout});
    EXPECT_TRUE(worker.ran_out());
#if defined(__linux__)
    cpu_set_t after;
    ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
#endif

    bool ran = false;
    worker.BeginStep(DriverStep::kCall);
    EXPECT_EQ(FailureOf([&] { worker.Run([ran = &ran] { *ran = true; }); }),
              std::vector<DbError>{kLinkLost});
    EXPECT_EQ(FailureOf([&] { worker.RequireTime(); }), std::vector<DbError>{kLinkLost});
    EXPECT_FALSE(ran);
  }
  gate->Open();  // lets the job left running end
}

}  // namespace
}  // namespace kestrel::db::odbc
