#pragma once

#include <string>

namespace kestrel {

// A library loaded for good: it is never unloaded, so what is looked up in
// it stays valid for the process's life.
struct LoadedLibrary {
  void* handle = nullptr;  // null when it could not be loaded
  std::string problem;     // the system's words for why not; empty when loaded
};

// Loads the shared library `name` (a path, or a file name looked for where
// the system looks for libraries), resolving its symbols as they are first
// used.
//
// Loading libraries while a process has more than one thread costs the
// loader more than while it has one; a library that a later thread would
// load is better loaded before that thread starts.
LoadedLibrary LoadLibraryForGood(const std::string& name);

// The address of the function `symbol` in a library LoadLibraryForGood
// loaded; null when it has none.
void* LibraryFunction(const LoadedLibrary& library, const char* symbol);

}  // namespace kestrel
