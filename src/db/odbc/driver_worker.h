#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kestrel::db::odbc {

// Runs driver calls on a thread of its own, so that the back end can stop
// waiting for one that does not come back: a call the link watchdog cannot
// end, because it is not waiting on the server but working through what the
// server sent (the driver manager takes time growing with the square of the
// number of diagnostic records when it gathers them after a failed
// execution).
class DriverWorker {
 public:
  using Clock = std::chrono::steady_clock;

  DriverWorker();
  // Ends the thread; a thread still running an abandoned job is left to the
  // end of the process.
  ~DriverWorker();
  DriverWorker(const DriverWorker&) = delete;
  DriverWorker& operator=(const DriverWorker&) = delete;

  // Runs `job` on the worker's thread and waits until it ends or `give_up_at`
  // passes. True when it ended; what it threw is thrown here. False when it
  // was abandoned: it goes on running, so everything it uses must stay valid
  // until it ends (it holds its own, or the caller gives those up for good);
  // every later Run then returns false at once without running its job.
  bool Run(std::function<void()> job, Clock::time_point give_up_at);

  // True once a job was abandoned.
  bool abandoned() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // also held by the thread, which may outlive this object
};

}  // namespace kestrel::db::odbc
