#include "platform/shared_library.h"

#include "platform/windows/win32.h"

namespace kestrel {

void KeepLibraryLoaded(const std::string& path) {
  // The handle is dropped on purpose: the library stays for the process's life.
  static_cast<void>(LoadLibraryExW(WideFromUtf8(path).c_str(), nullptr, 0));
}

}  // namespace kestrel
