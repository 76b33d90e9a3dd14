#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace kestrel::testing {

// Registry keys and values held in memory, with the byte-size protocol of the
// real registry. Records every access mask asked for.
class InMemoryRegistry : public Registry {
 public:
  struct Value {
    uint32_t type = kRegSz;
    std::string bytes;
  };
  // key path (as given) -> value name -> value
  std::map<std::string, std::map<std::string, Value>> keys;
  std::vector<uint32_t> requested_access;
  int open_keys = 0;
  // When set, every open is refused with kErrorAccessDenied and Refusal()
  // says this.
  std::string refusal;

  // A REG_SZ value stored with its terminating NUL.
  static Value Text(const std::string& text) { return Value{kRegSz, text + std::string(1, '\0')}; }
  static Value Dword(int32_t number);

  int32_t OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t options, uint32_t access,
                    RegistryKey* result) override;
  int32_t QueryValueEx(RegistryKey key, const std::string& value_name, uint32_t* type,
                       uint8_t* data, uint32_t* data_size) override;
  int32_t CloseKey(RegistryKey key) override;
  std::string Refusal() override { return refusal; }

 private:
  std::map<RegistryKey, std::string> handles_;
  RegistryKey next_handle_ = 100;
};

}  // namespace kestrel::testing
