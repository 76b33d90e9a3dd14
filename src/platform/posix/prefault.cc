#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/memory.h"

namespace kestrel {

void PrefaultForWriting(void* begin, size_t length) {
#ifdef MADV_POPULATE_WRITE  // Linux 5.14 and later
  // Whole pages inside the range only: its edges may share a page with
  // memory that belongs to someone else.
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + length) & ~(page - 1);
  if (end > first) {
    // An older kernel refuses with EINVAL: the pages then fault in as written.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#else
  (void)begin;
  (void)length;
#endif
}

}  // namespace kestrel
