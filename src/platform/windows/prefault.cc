#include "platform/memory.h"

namespace kestrel {

// Windows maps committed pages in as they are first touched; there is no
// cheaper way worth taking for one growing buffer.
void PrefaultForWriting(void*, size_t) {}

}  // namespace kestrel
