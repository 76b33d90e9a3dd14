#include "db/odbc/driver_worker.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrel::db::odbc {

struct DriverWorker::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> job;  // the job to run; empty when there is none
  bool running = false;
  std::exception_ptr failure;
  bool abandoned = false;
  bool quit = false;
};

DriverWorker::DriverWorker() : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_] {
    std::unique_lock lock(shared->mutex);
    for (;;) {
      shared->changed.wait(lock, [&] { return shared->quit || shared->job; });
      if (!shared->job) return;  // quit
      std::function<void()> job = std::move(shared->job);
      shared->job = nullptr;
      lock.unlock();
      std::exception_ptr failure;
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
      job = nullptr;  // what the job holds goes here, on its own thread
      lock.lock();
      shared->failure = failure;
      shared->running = false;
      shared->changed.notify_all();
    }
  }).detach();
}

DriverWorker::~DriverWorker() {
  std::unique_lock lock(shared_->mutex);
  shared_->quit = true;
  shared_->changed.notify_all();
  // A thread between jobs ends at once; one still running an abandoned job
  // ends when the job does, or with the process.
  if (!shared_->abandoned) shared_->changed.wait(lock, [&] { return !shared_->running; });
}

bool DriverWorker::Run(std::function<void()> job, Clock::time_point give_up_at) {
  std::unique_lock lock(shared_->mutex);
  if (shared_->abandoned) return false;
  shared_->job = std::move(job);
  shared_->running = true;
  shared_->failure = nullptr;
  shared_->changed.notify_all();
  if (!shared_->changed.wait_until(lock, give_up_at, [&] { return !shared_->running; })) {
    shared_->abandoned = true;
    return false;
  }
  if (shared_->failure) std::rethrow_exception(std::exchange(shared_->failure, nullptr));
  return true;
}

bool DriverWorker::abandoned() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->abandoned;
}

}  // namespace kestrel::db::odbc
