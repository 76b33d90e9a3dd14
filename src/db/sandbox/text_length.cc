#include "db/sandbox/text_length.h"

namespace kestrel::db::sandbox {

size_t NarrowLength(std::string_view text) { return text.size(); }

size_t WideLength(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
  }
  return units;
}

}  // namespace kestrel::db::sandbox
