#include "platform/text_encoding.h"

#include <clocale>

namespace kestrel {

// The C runtime's ".UTF8" locale makes its narrow text UTF-8 whatever the
// system's ANSI code page is; the manifest does the same for the system calls.
TextEncoding UseUtf8CharacterType() {
  const char* name = std::setlocale(LC_CTYPE, ".UTF8");
  return TextEncoding{name != nullptr ? name : "", "UTF-8", ""};
}

}  // namespace kestrel
