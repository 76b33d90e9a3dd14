#include "db/odbc/driver_worker.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "db/db_error.h"
#include "db/odbc/odbc_diagnostics.h"
#include "platform/left_running.h"

namespace kestrel::db::odbc {

// What the two threads share: one job slot, handed over under the mutex.
struct DriverWorker::Shared {
  std::mutex mutex;
  std::condition_variable job_ready;
  std::condition_variable job_done;
  alignas(std::max_align_t) unsigned char job[kJobRoom];
  Invoker invoke = nullptr;  // set while a job waits to be taken
  bool running = false;      // from the hand-over to the job's end
  std::exception_ptr failure;
  bool quit = false;
};

namespace {

// Every call after a step ran out: the connection is in the driver's hands.
[[noreturn]] void ThrowLinkLost() {
  throw DatabaseFailure({OwnError(kHresultFail, "Communication link failure", "08S01")});
}

}  // namespace

DriverWorker::DriverWorker(const StepBudgets& budgets)
    : shared_(std::make_shared<Shared>()),
      budgets_(budgets),
      deadline_(Clock::now()),
      processor_(CurrentProcessor()),
      binding_(processor_) {
  try {
    thread_ = std::thread([shared = shared_, processor = processor_] {
      const ThreadBinding binding(processor);
      std::unique_lock lock(shared->mutex);
      for (;;) {
        shared->job_ready.wait(lock, [&] { return shared->quit || shared->invoke; });
        if (!shared->invoke) return;  // quit
        alignas(std::max_align_t) unsigned char job[kJobRoom];
        std::memcpy(job, shared->job, kJobRoom);
        const Invoker invoke = std::exchange(shared->invoke, nullptr);
        lock.unlock();
        std::exception_ptr failure;
        try {
          invoke(job);
        } catch (...) {
          failure = std::current_exception();
        }
        lock.lock();
        shared->failure = std::move(failure);
        shared->running = false;
        shared->job_done.notify_one();
      }
    });
  } catch (const std::system_error& error) {
    ThrowOwnFailure(std::string("No thread for the driver's calls: ") + error.what());
  }
}

DriverWorker::~DriverWorker() {
  if (left_running_) {
    thread_.detach();
    return;
  }
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
  }
  shared_->job_ready.notify_one();
  thread_.join();
}

void DriverWorker::BeginStep(DriverStep step) {
  step_ = step;
  const std::chrono::milliseconds budget = step == DriverStep::kLogIn  ? budgets_.log_in
                                           : step == DriverStep::kCall ? budgets_.call
                                                                       : budgets_.release;
  deadline_ = Clock::now() + budget;
}

void DriverWorker::RequireTime() const {
  if (ran_out_) ThrowLinkLost();
}

bool DriverWorker::ran_out() const { return ran_out_; }

void DriverWorker::RunErased(Invoker invoke, const void* job, size_t size) {
  RequireTime();
  std::unique_lock lock(shared_->mutex);
  std::memcpy(shared_->job, job, size);
  shared_->invoke = invoke;
  shared_->running = true;
  shared_->job_ready.notify_one();
  if (!shared_->job_done.wait_until(lock, deadline_, [&] { return !shared_->running; })) {
    ran_out_ = true;
    // A job not taken yet is withdrawn; one under way is left to the driver.
    if (shared_->invoke) {
      shared_->invoke = nullptr;
      shared_->running = false;
    } else {
      left_running_ = true;
      NoteThreadLeftRunning();
    }
    lock.unlock();
    binding_.Release();  // never to share a processor with a call left running
    if (step_ == DriverStep::kLogIn) ThrowLoginTimeout();
    ThrowCallTimeout();
  }
  if (shared_->failure) std::rethrow_exception(std::exchange(shared_->failure, nullptr));
}

}  // namespace kestrel::db::odbc
