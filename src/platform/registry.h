#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel {

// Registry access with the semantics of the Windows ANSI registry functions
// (status codes, value types, byte sizes including a string's terminating NUL),
// so the code that reads settings is the same on every platform. On Windows it
// is advapi32; on POSIX a registry-export file (see FileRegistry).
using RegistryKey = uint32_t;

// The predefined keys, numbered as winreg.h numbers them. A predefined key is
// always open; closing one does nothing.
inline constexpr RegistryKey kHkeyClassesRoot = 0x80000000;
inline constexpr RegistryKey kHkeyCurrentUser = 0x80000001;
inline constexpr RegistryKey kHkeyLocalMachine = 0x80000002;
inline constexpr RegistryKey kHkeyUsers = 0x80000003;
inline constexpr RegistryKey kHkeyPerformanceData = 0x80000004;
inline constexpr RegistryKey kHkeyCurrentConfig = 0x80000005;
inline constexpr RegistryKey kHkeyDynData = 0x80000006;

constexpr bool IsPredefinedKey(RegistryKey key) {
  return key >= kHkeyClassesRoot && key <= kHkeyDynData;
}

// The predefined key named by a root name as a key line or `reg` writes it
// ("HKEY_LOCAL_MACHINE" or "HKLM", any case); nullopt for an unknown name.
std::optional<RegistryKey> PredefinedKeyByName(std::string_view name);
// The long name of a predefined key ("HKEY_LOCAL_MACHINE"); empty for others.
std::string_view PredefinedKeyName(RegistryKey key);

// Status codes (Windows error codes).
inline constexpr int32_t kErrorSuccess = 0;
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorInvalidHandle = 6;
inline constexpr int32_t kErrorMoreData = 234;

// Value types.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// A value type's name as the registry editor shows it ("REG_SZ"), or "an
// unusual type".
const char* RegistryTypeName(uint32_t type);

// Access rights.
inline constexpr uint32_t kKeyRead = 0x20019;

// The handles a registry layer hands out for the keys it opened, each mapped
// to what the layer keeps for it. Handles count up from 1, stepping over 0,
// the predefined keys' range and handles still in use, so no two open keys
// ever share one and none is taken for a predefined key.
template <typename Opened>
class OpenRegistryKeys {
 public:
  RegistryKey Add(Opened opened) {
    do {
      last_ = last_ + 1 >= kHkeyClassesRoot ? 1 : last_ + 1;
    } while (keys_.count(last_) != 0);
    keys_.emplace(last_, std::move(opened));
    return last_;
  }
  // Null for a handle not open (0 and the predefined keys included).
  Opened* Find(RegistryKey key) {
    const auto found = keys_.find(key);
    return found == keys_.end() ? nullptr : &found->second;
  }
  const Opened* Find(RegistryKey key) const {
    const auto found = keys_.find(key);
    return found == keys_.end() ? nullptr : &found->second;
  }
  // False when `key` was not open.
  bool Remove(RegistryKey key) { return keys_.erase(key) == 1; }
  const std::map<RegistryKey, Opened>& all() const { return keys_; }

 private:
  std::map<RegistryKey, Opened> keys_;
  RegistryKey last_ = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens `sub_key` below `root`. On success stores a non-zero handle in
  // `*result`; on failure leaves `*result` unchanged and returns the error code.
  virtual int32_t OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t options,
                            uint32_t access, RegistryKey* result) = 0;

  // Reads a value of an open key. `type` and `data` may be null. With `data`
  // null, stores the value's size in bytes in `*data_size`. With `data` given,
  // `*data_size` is the buffer's size on entry; returns kErrorMoreData when
  // the value does not fit, else copies it and stores the bytes copied.
  virtual int32_t QueryValueEx(RegistryKey key, const std::string& value_name, uint32_t* type,
                               uint8_t* data, uint32_t* data_size) = 0;

  // Closes a handle; 0 and unknown handles give kErrorInvalidHandle.
  virtual int32_t CloseKey(RegistryKey key) = 0;

  // Why this registry is not read at all, in one line for the log (a settings
  // file that others may change); empty when it is read. While there is a
  // reason, OpenKeyEx answers kErrorAccessDenied.
  virtual std::string Refusal() { return {}; }
};

}  // namespace kestrel
