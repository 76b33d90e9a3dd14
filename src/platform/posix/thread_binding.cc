/*
 * Binds the calling thread to one processor and later gives it back the affinity it had. The
 * constructor saves the old mask and sets the new one; Release or the destructor restores it. Both
 * must run on the same thread, since the mask goes to whichever thread calls.
 */
#include "platform/thread_binding.h"

#include <cstring>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kestrel {

#if defined(__linux__)

static_assert(sizeof(cpu_set_t) <= 128, "a thread's processors fit a binding's record");

Processor CurrentProcessor() { return {0, ::sched_getcpu()}; }

// With pid 0 the calls below concern the calling thread only.
ThreadBinding::ThreadBinding(Processor processor) {
  // CPU_SET needs a number below CPU_SETSIZE, and sched_getcpu reports failure as -1; either way
  // the thread stays unbound.
  if (processor.number < 0 || processor.number >= CPU_SETSIZE) return;
  cpu_set_t previous;
  if (::sched_getaffinity(0, sizeof previous, &previous) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor.number, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return;
  // Saved only once the binding took effect, so bound_ being true means previous_ holds a mask to
  // restore.
  std::memcpy(previous_, &previous, sizeof previous);
  bound_ = true;
}

void ThreadBinding::Release() {
  if (!bound_) return;
  // Cleared first, so the destructor after an explicit Release does not restore the mask a second
  // time.
  bound_ = false;
  cpu_set_t previous;
  std::memcpy(&previous, previous_, sizeof previous);
  static_cast<void>(::sched_setaffinity(0, sizeof previous, &previous));
}

ThreadBinding::~ThreadBinding() { Release(); }

#else  // no way to bind a thread: every binding is a no-op

Processor CurrentProcessor() { return {}; }
ThreadBinding::ThreadBinding(Processor) {}
void ThreadBinding::Release() {}
ThreadBinding::~ThreadBinding() = default;

#endif

}  // namespace kestrel
