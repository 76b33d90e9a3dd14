/*
 * Compares the calling thread's Linux affinity mask before, during and after a ThreadBinding:
 * binding must narrow it to one processor, and undoing the binding must bring back exactly the
 * earlier set. The cases that bind take their processor from CurrentProcessor, since the thread is
 * running there. On other systems the guarded part compiles to nothing.
 */
#include "platform/thread_binding.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kestrel {
namespace {

#if defined(__linux__)

cpu_set_t AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread, the one the binding acts on.
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  return set;
}

TEST(ThreadBindingPosixTest, BindsToOneProcessorAndThenGivesBackTheRest) {
  const cpu_set_t before = AllowedProcessors();
  {
    const Processor here = CurrentProcessor();
    const ThreadBinding binding(here);
    ASSERT_TRUE(binding.bound());
    const cpu_set_t during = AllowedProcessors();
    EXPECT_EQ(CPU_COUNT(&during), 1);
    EXPECT_TRUE(CPU_ISSET(here.number, &during));
  }
  // The binding's scope has closed, so its destructor has run before this mask is read.
  const cpu_set_t after = AllowedProcessors();
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(ThreadBindingPosixTest, ReleasedGivesBackTheProcessorsAtOnce) {
  const cpu_set_t before = AllowedProcessors();
  ThreadBinding binding(CurrentProcessor());
  ASSERT_TRUE(binding.bound());
  binding.Release();
  EXPECT_FALSE(binding.bound());
  const cpu_set_t after = AllowedProcessors();
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

// The highest number a set holds is no processor of a machine this runs on:
// the system refuses, and the thread keeps what it had.
TEST(ThreadBindingPosixTest, AProcessorTheThreadMayNotUseBindsNothing) {
  const cpu_set_t before = AllowedProcessors();
  const ThreadBinding binding(Processor{0, CPU_SETSIZE - 1});
  EXPECT_FALSE(binding.bound());
  const cpu_set_t after = AllowedProcessors();
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

#endif

}  // namespace
}  // namespace kestrel
