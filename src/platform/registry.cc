/*
 * Translates between predefined registry keys and their names, and names value types for display.
 * Both key lookups scan the same table, so a root added there is known in both directions. Long
 * and short names are accepted, but only the long one is given back.
 */
#include "platform/registry.h"

#include <array>

#include "platform/ascii_text.h"

namespace kestrel {

namespace {

struct Root {
  std::string_view long_name;
  std::string_view short_name;
  RegistryKey key;
};
// An empty short name marks a root that has no abbreviation.
constexpr std::array<Root, 7> kRoots{{
    {"HKEY_CLASSES_ROOT", "HKCR", kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", "HKCU", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", kHkeyLocalMachine},
    {"HKEY_USERS", "HKU", kHkeyUsers},
    {"HKEY_PERFORMANCE_DATA", "", kHkeyPerformanceData},
    {"HKEY_CURRENT_CONFIG", "HKCC", kHkeyCurrentConfig},
    {"HKEY_DYN_DATA", "", kHkeyDynData},
}};

}  // namespace

const char* RegistryTypeName(uint32_t type) {
  switch (type) {
    case kRegSz:
      return "REG_SZ";
    case kRegExpandSz:
      return "REG_EXPAND_SZ";
    case kRegBinary:
      return "REG_BINARY";
    case kRegDword:
      return "REG_DWORD";
    case kRegMultiSz:
      return "REG_MULTI_SZ";
    default:
      return "an unusual type";
  }
}

std::optional<RegistryKey> PredefinedKeyByName(std::string_view name) {
  // Without this check an empty name would equal the empty short name of HKEY_PERFORMANCE_DATA and
  // return that key.
  if (name.empty()) return std::nullopt;
  for (const Root& root : kRoots) {
    if (EqualsIgnoringAsciiCase(name, root.long_name) ||
        EqualsIgnoringAsciiCase(name, root.short_name)) {
      return root.key;
    }
  }
  return std::nullopt;
}

// The view points at a string literal, so it stays valid for the program's whole run.
std::string_view PredefinedKeyName(RegistryKey key) {
  for (const Root& root : kRoots) {
    if (root.key == key) return root.long_name;
  }
  return {};
}

}  // namespace kestrel
