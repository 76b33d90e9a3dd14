#pragma once

#include <cstddef>

namespace kestrel {

// Maps in the pages of freshly allocated memory that is about to be written,
// in one call instead of one page fault per page. Only a hint: the contents
// are left as they are, and where the system cannot do it nothing happens.
void PrefaultForWriting(void* begin, size_t length);

}  // namespace kestrel
