#pragma once

#include <cstddef>
#include <string>

namespace kestrel {

// Maps in the pages of freshly allocated memory that is about to be written,
// in one call instead of one page fault per page. Only a hint: the contents
// are left as they are, and where the system cannot do it nothing happens.
void PrefaultForWriting(void* begin, size_t length);

// Overwrites the characters of `text` with zeros, in a way the compiler may
// not leave out, and empties it: for secrets that must not stay in memory.
void WipeText(std::string& text);

}  // namespace kestrel
