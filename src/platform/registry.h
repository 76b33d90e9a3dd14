#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

// Registry access with the semantics of the Windows ANSI registry functions
// (status codes, value types, byte sizes including a string's terminating NUL),
// so the code that reads settings is the same on every platform. On Windows it
// is advapi32; on POSIX a registry-export file (see FileRegistry).
using RegistryKey = uint32_t;

inline constexpr RegistryKey kHkeyLocalMachine = 0x80000002;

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

// Access rights.
inline constexpr uint32_t kKeyRead = 0x20019;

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
