/*
 * Turns the small key numbers that callers hold into HKEYs and passes them on to advapi32.
 * OpenKeyEx puts each new HKEY into open_keys_, QueryValueEx and CloseKey find it there again
 * through its number, and CloseKey takes it out. Results are Win32 status codes, with
 * ERROR_INVALID_HANDLE for a number that is neither predefined nor in the table.
 */
#include "platform/windows/windows_registry.h"

#include "platform/windows/win32.h"

namespace kestrel {
namespace {

// The predefined HKEYs are these numbers sign-extended to pointer width, the
// way winreg.h defines HKEY_LOCAL_MACHINE.
HKEY PredefinedHkey(RegistryKey key) {
  // The step through LONG spreads the sign bit: 0x80000002 becomes 0xFFFFFFFF80000002 where
  // pointers have 64 bits.
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(key)));
}

}  // namespace

WindowsRegistry::~WindowsRegistry() {
  // CloseKey removes its entry from the table, so only keys that the caller left open are closed
  // here.
  for (const auto& [handle, hkey] : open_keys_.all()) RegCloseKey(static_cast<HKEY>(hkey));
}

void* WindowsRegistry::Lookup(RegistryKey key) const {
  if (IsPredefinedKey(key)) return PredefinedHkey(key);
  void* const* found = open_keys_.Find(key);
  return found == nullptr ? nullptr : *found;
}

int32_t WindowsRegistry::OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t options,
                                   uint32_t access, RegistryKey* result) {
  void* parent = Lookup(root);
  if (parent == nullptr) return ERROR_INVALID_HANDLE;
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  const LONG status = RegOpenKeyExA(static_cast<HKEY>(parent), sub_key.c_str(), options,
                                    static_cast<REGSAM>(access), &opened);
  if (status != ERROR_SUCCESS) return status;
  *result = open_keys_.Add(opened);
  return ERROR_SUCCESS;
}

int32_t WindowsRegistry::QueryValueEx(RegistryKey key, const std::string& value_name,
                                      uint32_t* type, uint8_t* data, uint32_t* data_size) {
  void* hkey = Lookup(key);
  if (hkey == nullptr) return ERROR_INVALID_HANDLE;
  DWORD value_type = 0;
  DWORD size = data_size != nullptr ? *data_size : 0;
  const LONG status = RegQueryValueExA(static_cast<HKEY>(hkey), value_name.c_str(), nullptr,
                                       &value_type, data, data_size != nullptr ? &size : nullptr);
  if (type != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) {
    *type = value_type;
  }
  // ERROR_MORE_DATA counts too, because the size then tells how many bytes the value needs and the
  // caller can retry with a larger buffer.
  if (data_size != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) {
    *data_size = size;
  }
  return status;
}

int32_t WindowsRegistry::CloseKey(RegistryKey key) {
  if (IsPredefinedKey(key)) return RegCloseKey(PredefinedHkey(key));
  void** found = open_keys_.Find(key);
  if (found == nullptr) return ERROR_INVALID_HANDLE;
  const LONG status = RegCloseKey(static_cast<HKEY>(*found));
  open_keys_.Remove(key);
  return status;
}

}  // namespace kestrel
