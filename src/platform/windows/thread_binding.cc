/*
 * Pins the calling thread to one processor and later puts back the affinity it had. Both steps act
 * on the current thread, so a binding must be released or destroyed on the thread that made it.
 */
#include "platform/thread_binding.h"

#include <cstring>

#include "platform/windows/win32.h"

namespace kestrel {

static_assert(sizeof(GROUP_AFFINITY) <= 128, "a thread's processors fit a binding's record");

Processor CurrentProcessor() {
  PROCESSOR_NUMBER number{};
  ::GetCurrentProcessorNumberEx(&number);
  return {number.Group, number.Number};
}

// A thread does not inherit its creator's binding here: each binds itself.
ThreadBinding::ThreadBinding(Processor processor) {
  if (processor.number < 0 || processor.number >= 64) return;
  GROUP_AFFINITY one{};
  one.Group = static_cast<WORD>(processor.group);
  // Number 5 gives the mask 0x20, bit 5 alone, counted within the processor's group.
  one.Mask = KAFFINITY{1} << processor.number;
  GROUP_AFFINITY previous{};
  if (!::SetThreadGroupAffinity(::GetCurrentThread(), &one, &previous)) return;
  std::memcpy(previous_, &previous, sizeof previous);
  bound_ = true;
}

void ThreadBinding::Release() {
  if (!bound_) return;
  // Cleared first, so the destructor does nothing after an explicit Release.
  bound_ = false;
  GROUP_AFFINITY previous{};
  std::memcpy(&previous, previous_, sizeof previous);
  ::SetThreadGroupAffinity(::GetCurrentThread(), &previous, nullptr);
}

ThreadBinding::~ThreadBinding() { Release(); }

}  // namespace kestrel
