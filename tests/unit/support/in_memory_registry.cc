/*
 * Answers registry calls from a map of keys that the tests fill. Opening a key hands out a
 * numbered handle that stands for its path, queries look the path up through that handle, and
 * closing forgets it. The count of open keys returns to zero when each opened key has been closed.
 */
#include "support/in_memory_registry.h"

#include <cstring>

namespace kestrel::testing {

InMemoryRegistry::Value InMemoryRegistry::Dword(int32_t number) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &number, 4);
  return Value{kRegDword, bytes};
}

int32_t InMemoryRegistry::OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t,
                                    uint32_t access, RegistryKey* result) {
  // Recorded before any check, so refused opens show up in the list too.
  requested_access.push_back(access);
  if (!refusal.empty()) return kErrorAccessDenied;
  if (root != kHkeyLocalMachine || keys.count(sub_key) == 0) return kErrorFileNotFound;
  // Any access bit outside kKeyRead is refused, so code that asks for more than reading fails in
  // the tests.
  if ((access & ~kKeyRead) != 0) return kErrorAccessDenied;
  const RegistryKey handle = next_handle_++;
  handles_[handle] = sub_key;
  ++open_keys;
  *result = handle;
  return kErrorSuccess;
}

int32_t InMemoryRegistry::QueryValueEx(RegistryKey key, const std::string& value_name,
                                       uint32_t* type, uint8_t* data, uint32_t* data_size) {
  const auto handle = handles_.find(key);
  if (handle == handles_.end()) return kErrorInvalidHandle;
  const auto& values = keys[handle->second];
  const auto value = values.find(value_name);
  if (value == values.end()) return kErrorFileNotFound;
  if (type != nullptr) *type = value->second.type;
  const uint32_t size = static_cast<uint32_t>(value->second.bytes.size());
  // A null buffer asks for the size only. A buffer that is too small gets the needed size and
  // kErrorMoreData, with no bytes copied; the type is already set in both cases.
  if (data != nullptr) {
    if (*data_size < size) {
      *data_size = size;
      return kErrorMoreData;
    }
    std::memcpy(data, value->second.bytes.data(), size);
  }
  *data_size = size;
  return kErrorSuccess;
}

int32_t InMemoryRegistry::CloseKey(RegistryKey key) {
  if (handles_.erase(key) == 0) return kErrorInvalidHandle;
  --open_keys;
  return kErrorSuccess;
}

}  // namespace kestrel::testing
