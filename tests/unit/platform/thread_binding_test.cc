#include "platform/thread_binding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kestrel {
namespace {

// Asleep, a thread could wake on any processor it may use; bound, only on
// its own.
TEST(ThreadBindingTest, ABoundThreadStaysOnItsProcessor) {
  const Processor here = CurrentProcessor();
  const ThreadBinding binding(here);
  if (!binding.bound()) GTEST_SKIP() << "this system does not bind threads";
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CurrentProcessor(), here);
  }
}

TEST(ThreadBindingTest, AnUnknownProcessorBindsNothing) {
  EXPECT_FALSE(ThreadBinding(Processor{}).bound());
  EXPECT_FALSE(ThreadBinding(Processor{0, 1 << 20}).bound());
}

}  // namespace
}  // namespace kestrel
