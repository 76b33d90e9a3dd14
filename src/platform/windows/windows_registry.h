#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace kestrel {

// The Windows registry through advapi32's ANSI functions. An HKEY is a
// pointer, so open keys are handed out as small numbers from a table.
class WindowsRegistry : public Registry {
 public:
  WindowsRegistry() = default;
  ~WindowsRegistry() override;
  WindowsRegistry(const WindowsRegistry&) = delete;
  WindowsRegistry& operator=(const WindowsRegistry&) = delete;

  int32_t OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t options, uint32_t access,
                    RegistryKey* result) override;
  int32_t QueryValueEx(RegistryKey key, const std::string& value_name, uint32_t* type,
                       uint8_t* data, uint32_t* data_size) override;
  int32_t CloseKey(RegistryKey key) override;

 private:
  // The HKEY for `key` (a predefined key or one from the table), or null.
  void* Lookup(RegistryKey key) const;

  OpenRegistryKeys<void*> open_keys_;  // values are HKEYs
};

}  // namespace kestrel
