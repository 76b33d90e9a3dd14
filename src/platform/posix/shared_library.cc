#include "platform/shared_library.h"

#include <dlfcn.h>

namespace kestrel {

void KeepLibraryLoaded(const std::string& path) {
  // The handle is dropped on purpose: the library stays for the process's life.
  static_cast<void>(dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL));
}

}  // namespace kestrel
