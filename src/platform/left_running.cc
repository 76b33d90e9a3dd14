#include "platform/left_running.h"

#include <atomic>
#include <cstdio>

#include "platform/process_end.h"

namespace kestrel {

namespace {

// A fact about the whole process, not about one run: the thread it stands for
// outlives whatever object left it.
std::atomic<bool> thread_left_running{false};

}  // namespace

void NoteThreadLeftRunning() { thread_left_running.store(true, std::memory_order_release); }

int EndOfProcess(int status) {
  if (!thread_left_running.load(std::memory_order_acquire)) return status;
  std::fflush(nullptr);
  EndProcessNow(status);
}

}  // namespace kestrel
