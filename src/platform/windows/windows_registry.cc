#include "platform/windows/windows_registry.h"

#include "platform/windows/win32.h"

namespace kestrel {
namespace {

constexpr RegistryKey kFirstPredefinedKey = 0x80000000;  // HKEY_CLASSES_ROOT
constexpr RegistryKey kLastPredefinedKey = 0x80000006;   // HKEY_DYN_DATA

bool IsPredefinedKey(RegistryKey key) {
  return key >= kFirstPredefinedKey && key <= kLastPredefinedKey;
}

// The predefined HKEYs are these numbers sign-extended to pointer width, the
// way winreg.h defines HKEY_LOCAL_MACHINE.
HKEY PredefinedHkey(RegistryKey key) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(key)));
}

}  // namespace

WindowsRegistry::~WindowsRegistry() {
  for (const auto& [handle, hkey] : open_keys_) RegCloseKey(static_cast<HKEY>(hkey));
}

void* WindowsRegistry::Lookup(RegistryKey key) const {
  if (IsPredefinedKey(key)) return PredefinedHkey(key);
  const auto found = open_keys_.find(key);
  return found == open_keys_.end() ? nullptr : found->second;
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
  do {  // 1, 2, ... skipping the predefined range and handles in use
    last_handle_ = last_handle_ + 1 >= kFirstPredefinedKey ? 1 : last_handle_ + 1;
  } while (open_keys_.count(last_handle_) != 0);
  open_keys_.emplace(last_handle_, opened);
  *result = last_handle_;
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
  if (data_size != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA)) {
    *data_size = size;
  }
  return status;
}

int32_t WindowsRegistry::CloseKey(RegistryKey key) {
  if (IsPredefinedKey(key)) return RegCloseKey(PredefinedHkey(key));
  const auto found = open_keys_.find(key);
  if (found == open_keys_.end()) return ERROR_INVALID_HANDLE;
  const LONG status = RegCloseKey(static_cast<HKEY>(found->second));
  open_keys_.erase(found);
  return status;
}

}  // namespace kestrel
