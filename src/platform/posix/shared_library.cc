/*
 * Loads a shared library and looks up functions in it; nothing here closes the handle, so
 * addresses found stay valid.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace kestrel {

LoadedLibrary LoadLibraryForGood(const std::string& name) {
  LoadedLibrary library;
  library.handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library.handle == nullptr) {
    // dlerror clears its message when read, so one call fetches it and the result is kept.
    const char* why = ::dlerror();
    library.problem = why != nullptr ? why : name + ": cannot be loaded";
  }
  return library;
}

void* LibraryFunction(const LoadedLibrary& library, const char* symbol) {
  // A failed load leaves a null handle, which glibc's dlsym would take as RTLD_DEFAULT and search
  // the whole process.
  return library.handle != nullptr ? ::dlsym(library.handle, symbol) : nullptr;
}

}  // namespace kestrel
