#pragma once

#include <cstddef>

namespace kestrel {

// One processor of the machine, as the system numbers it (on Windows,
// within its processor group).
struct Processor {
  int group = 0;
  int number = -1;  // -1: not known

  bool operator==(const Processor&) const = default;
};

// The processor the calling thread runs on at this moment; number -1 where
// the system cannot tell.
Processor CurrentProcessor();

// Binds the calling thread to one processor for the binding's life; when it
// ends, on the same thread, the thread gets back the processors it had.
//
// Two threads that hand work to each other and never run at once gain
// nothing from a second processor and pay for it at every hand-over: the
// idle processor must be woken, and the work moves away from the caches
// (under some hypervisors, also the page tables) the other one warmed.
// Bound to the processor the first of them runs on, a hand-over is a switch
// there.
//
// Binding is a matter of speed only: where the processor is not known, or
// the system refuses (the processor is not among those the thread may use),
// nothing changes.
class ThreadBinding {
 public:
  explicit ThreadBinding(Processor processor);
  ~ThreadBinding();
  ThreadBinding(const ThreadBinding&) = delete;
  ThreadBinding& operator=(const ThreadBinding&) = delete;

  // Gives the thread back the processors it had now, rather than at the
  // binding's end; on the thread that made the binding.
  void Release();

  bool bound() const { return bound_; }

 private:
  // What the thread had before (cpu_set_t, GROUP_AFFINITY): large enough for
  // either, which each half checks.
  alignas(8) std::byte previous_[128];
  bool bound_ = false;
};

}  // namespace kestrel
