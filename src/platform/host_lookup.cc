/*
 * Puts a deadline on a name look-up that cannot be interrupted. A detached thread stores its
 * result under a mutex in state shared with the caller, who waits on a condition variable. A
 * caller that gives up leaves that state to the thread.
 */
#include "platform/host_lookup.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/left_running.h"

namespace kestrel {

HostLookup LookUpHost(const std::string& host, std::chrono::milliseconds patience) {
  // Held by the look-up's thread too, which may outlive this call.
  struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    HostLookup result;
    std::string host;
  };
  auto pending = std::make_shared<Pending>();
  // Copied, since the caller's string may be gone while the thread still reads it.
  pending->host = host;
  try {
    std::thread([pending] {
      HostLookup result = platform_half::LookUpHostAndWait(pending->host);
      const std::lock_guard lock(pending->mutex);
      pending->result = std::move(result);
      pending->done = true;
      pending->answered.notify_all();
    }).detach();
  } catch (const std::system_error& error) {
    return HostLookup{HostLookupOutcome::kFailed, error.what()};
  }
  std::unique_lock lock(pending->mutex);
  // Testing done under the lock catches an answer that came before the wait began.
  if (!pending->answered.wait_for(lock, patience, [&] { return pending->done; })) {
    NoteThreadLeftRunning();
    return HostLookup{HostLookupOutcome::kNoAnswer, {}};
  }
  return pending->result;
}

}  // namespace kestrel
