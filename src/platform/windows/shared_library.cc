/*
 * Loads a library by its UTF-8 name and finds functions in it. A failed load leaves a null handle
 * with the reason in `problem`, and a look-up through it gives null.
 */
#include "platform/shared_library.h"

#include "platform/windows/win32.h"

namespace kestrel {

LoadedLibrary LoadLibraryForGood(const std::string& name) {
  LoadedLibrary library;
  library.handle = ::LoadLibraryExW(WideFromUtf8(name).c_str(), nullptr, 0);
  if (library.handle == nullptr) library.problem = Win32Error(::GetLastError(), name).context();
  return library;
}

void* LibraryFunction(const LoadedLibrary& library, const char* symbol) {
  if (library.handle == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library.handle), symbol));
}

}  // namespace kestrel
