#pragma once

#include <string>

namespace kestrel {

// Loads the shared library at `path` into the process for good (it is never
// unloaded), resolving its symbols as they are first used. Does nothing when
// it cannot be loaded: whoever needs the library loads it again and reports
// why that fails.
//
// Loading libraries while a process has more than one thread costs the
// loader far more than while it has one; a library that a later thread would
// load is better loaded before that thread starts.
void KeepLibraryLoaded(const std::string& path);

}  // namespace kestrel
