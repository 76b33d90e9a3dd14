#include <atomic>

#include "platform/memory.h"

namespace kestrel {

void WipeText(std::string& text) {
  // Stores through a volatile pointer are never removed as dead, even though
  // the bytes are not read again.
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  text.clear();
}

}  // namespace kestrel
