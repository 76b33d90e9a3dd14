#pragma once

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#include "platform/thread_binding.h"

namespace kestrel::db::odbc {

// The kinds of step a back end takes with the driver. Each has its own time,
// and running out of it is answered in its own way.
enum class DriverStep {
  kLogIn,    // the log-in, with the name lookup it starts with
  kCall,     // a procedure call, from its execution to its last result
  kRelease,  // the end of the session (disconnecting)
};

// The time each kind of step has, wall clock, whatever the server does.
struct StepBudgets {
  std::chrono::milliseconds log_in;
  std::chrono::milliseconds call;
  std::chrono::milliseconds release;
};

// The one owner of a database step's time. Every driver call that may wait on
// the network runs on the worker's own thread, while the back end's thread
// waits for it up to the deadline of the step under way, and no longer: the
// driver's own timeouts count only silence, and some waits (a name lookup, a
// server that trickles) are not bounded by them at all. Nothing of the
// driver's sockets is needed, so the bound is the same on every platform.
//
// When a step's time runs out, the worker has run out for good: the call
// under way is left running (it cannot be stopped, and what it uses must be
// given up to it: see Run), the step fails with the timeout of its kind, and
// every later Run fails at once as a lost link, without reaching the driver.
// The process must then end without waiting for that call (EndOfProcess,
// platform/left_running.h).
//
// The back end's thread and the worker never run at once, so for the
// worker's life both are bound to the processor the back end's thread was
// on (ThreadBinding): a hand-over is then a switch on one processor, not the
// wake-up of another one with the driver's work moved away from its caches.
// Once the worker has run out, the back end's thread is bound no longer.
class DriverWorker {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the worker's thread.
  explicit DriverWorker(const StepBudgets& budgets);
  // Ends the thread, which is idle unless the worker ran out; a thread left
  // with a call is left to the end of the process. The calling thread gets
  // back the processors it had: it must be the one that made the worker.
  ~DriverWorker();
  DriverWorker(const DriverWorker&) = delete;
  DriverWorker& operator=(const DriverWorker&) = delete;

  // Starts the time of a step: its deadline is its kind's budget from now.
  // The step lasts until the next one begins.
  void BeginStep(DriverStep step);

  // Runs `job` on the worker's thread and waits for it until the step's
  // deadline. Returns when it ended; what it threw is thrown here. When the
  // deadline passes first, the worker runs out and the step's timeout is
  // thrown (DatabaseFailure): the log-in as the driver's own login timeout,
  // a call or a release as the query timeout. Once run out, throws the lost
  // link's failure at once without running `job`.
  //
  // The job is copied to the worker (it must be trivially copyable and
  // small: a lambda capturing a few pointers). What those point to must stay
  // valid while the job may run: when the worker runs out, the caller gives
  // it up for good (see ran_out).
  template <typename Job>
  void Run(const Job& job) {
    static_assert(std::is_trivially_copyable_v<Job> && sizeof(Job) <= kJobRoom &&
                      alignof(Job) <= alignof(std::max_align_t),
                  "a driver job captures a few pointers, nothing it owns");
    RunErased(&Invoke<Job>, &job, sizeof(Job));
  }

  // Throws the lost link's failure when the worker ran out.
  void RequireTime() const;

  // True once a step's time ran out: what the calls under way use is then
  // the driver's for good, and must never be freed.
  bool ran_out() const;

 private:
  static constexpr size_t kJobRoom = 4 * sizeof(void*);
  using Invoker = void (*)(const void* job);

  template <typename Job>
  static void Invoke(const void* job) {
    (*std::launder(static_cast<const Job*>(job)))();
  }

  void RunErased(Invoker invoke, const void* job, size_t size);

  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by the thread, which may outlive this object
  StepBudgets budgets_;
  DriverStep step_ = DriverStep::kCall;
  Clock::time_point deadline_;
  bool ran_out_ = false;
  bool left_running_ = false;  // the thread still has the call the worker ran out on
  Processor processor_;        // the one both threads are bound to
  ThreadBinding binding_;      // of the back end's thread, until the worker ends or runs out
  std::thread thread_;         // last: it starts once the rest is ready
};

}  // namespace kestrel::db::odbc
