// Feeds arbitrary bytes to the registry-file parser and, through an in-memory
// file, to the registry layer's open/query/close protocol.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_registry.h"
#include "platform/registry_export.h"

namespace {

// Each input takes two routes over one copy of the bytes. The first parses them directly and looks
// up keys and values, ignoring the results; the second opens this key through a FileRegistry and
// reads values by name. A missing key or value is an accepted outcome, while a broken size
// protocol or a failed close traps.
constexpr char kDbKey[] = "Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB";

// Reads one value with the size-then-data protocol and checks its invariants.
void ReadValue(kestrel::Registry& registry, kestrel::RegistryKey key, const std::string& name) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (registry.QueryValueEx(key, name, &type, nullptr, &size) != kestrel::kErrorSuccess) return;
  // The spare byte gives even an empty value a non-null buffer, and makes the last read prove that
  // the reported size shrinks to the real one.
  std::vector<uint8_t> buffer(size + 1);
  // For a size of 5 this offers 4 bytes, which must yield kErrorMoreData and set short_size back
  // to 5. An empty value has no smaller buffer to try.
  uint32_t short_size = size == 0 ? 0 : size - 1;
  if (size > 0 && (registry.QueryValueEx(key, name, nullptr, buffer.data(), &short_size) !=
                       kestrel::kErrorMoreData ||
                   short_size != size)) {
    __builtin_trap();
  }
  uint32_t read_size = size + 1;
  if (registry.QueryValueEx(key, name, &type, buffer.data(), &read_size) !=
          kestrel::kErrorSuccess ||
      read_size != size) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<kestrel::RegistryExport> file = kestrel::ParseRegistryExport(bytes);
  if (file) {
    // Besides the real key, these cover an empty path, a trailing backslash and a doubled one.
    for (const char* path : {"", "Software", kDbKey, "software\\x\\", "a\\\\b"}) {
      if (const kestrel::RegistryExportKey* key = file->FindKey(kestrel::kHkeyLocalMachine, path)) {
        (void)key->FindValue("User");
        (void)key->FindValue("");
      }
    }
  }

  // The lambda holds bytes by reference, so bytes must outlive the registry.
  kestrel::FileRegistry registry([&bytes] { return std::optional<std::string>(bytes); });
  kestrel::RegistryKey key = 0;
  if (registry.OpenKeyEx(kestrel::kHkeyLocalMachine, kDbKey, 0, kestrel::kKeyRead, &key) ==
      kestrel::kErrorSuccess) {
    for (const char* name : {"User", "Password", "Server", ""}) ReadValue(registry, key, name);
    if (registry.CloseKey(key) != kestrel::kErrorSuccess) __builtin_trap();
  }
  return 0;
}
