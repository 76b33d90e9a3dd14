#include "db/odbc/link_watchdog.h"

#include <utility>

namespace kestrel::db::odbc {

LinkWatchdog::LinkWatchdog(std::function<void()> cut)
    : cut_(std::move(cut)), thread_([this] { Watch(); }) {}

LinkWatchdog::~LinkWatchdog() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

LinkWatchdog::Step LinkWatchdog::Start(Clock::time_point deadline) {
  Step step;
  {
    std::lock_guard lock(mutex_);
    step = ++step_;
    timing_ = true;
    deadline_ = deadline;
  }
  changed_.notify_all();
  return step;
}

void LinkWatchdog::Stop(Step step) {
  {
    std::lock_guard lock(mutex_);
    if (step != step_) return;
    timing_ = false;
  }
  changed_.notify_all();
}

bool LinkWatchdog::Fired(Step step) const {
  std::lock_guard lock(mutex_);
  return fired_ == step;
}

void LinkWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!timing_) {
      changed_.wait(lock);
      continue;
    }
    if (Clock::now() < deadline_) {
      changed_.wait_until(lock, deadline_);
      continue;
    }
    // The step outlasted its deadline. It is marked first, so the failure its
    // blocked call returns with is read as the timeout it is.
    timing_ = false;
    fired_ = step_;
    lock.unlock();
    cut_();
    lock.lock();
  }
}

}  // namespace kestrel::db::odbc
