#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kestrel {

// Files larger than this are refused as unusable: a settings file is a few
// hundred bytes, and the cap bounds what a bad file can make us allocate.
inline constexpr size_t kMaxRegistryFileBytes = 16 * 1024 * 1024;
// Keys plus values one file may define, for the same reason.
inline constexpr size_t kMaxRegistryEntries = 100'000;

// One value, holding the bytes the ANSI query functions return for it: text
// types of a version 5.00 file already converted from UTF-16LE to UTF-8.
struct RegistryExportValue {
  uint32_t type = kRegNone;
  std::string data;
};

// One key and its values. Value names compare case-insensitively (ASCII).
class RegistryExportKey {
 public:
  // Null when the key has no value of that name ("" is the default value).
  const RegistryExportValue* FindValue(std::string_view name) const;

  void SetValue(std::string_view name, RegistryExportValue value);
  void DeleteValue(std::string_view name);
  size_t value_count() const { return values_.size(); }

  // The key's full name as its key line first spelled it
  // ("HKEY_LOCAL_MACHINE\\Software\\..."); empty for a key that exists only
  // as the parent of another.
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

 private:
  std::map<std::string, RegistryExportValue> values_;  // by name in ASCII lower case
  std::string name_;
};

// The keys of a registry export file ("regedit" format), as read once.
class RegistryExport {
 public:
  enum class Format { kRegedit4, kVersion5 };

  explicit RegistryExport(Format format) : format_(format) {}

  Format format() const { return format_; }

  // The key at `path` (components separated by '\', compared case-insensitively)
  // below the predefined key `root`; an empty path is the root itself, which
  // always exists. The parents of every key in the file exist too (without
  // values), as in the registry. Null when absent or when `root` is not a
  // predefined key.
  const RegistryExportKey* FindKey(RegistryKey root, std::string_view path) const;

  // Creates the key (its parents exist through it); returns it, or null for a
  // path with an empty component.
  RegistryExportKey* CreateKey(RegistryKey root, std::string_view path);
  // Removes the key and everything below it; its parent stays. False for a
  // path with an empty component.
  bool DeleteKey(RegistryKey root, std::string_view path);
  size_t key_count() const { return keys_.size(); }
  // The names of the keys the file lists, as spelled (RegistryExportKey::name),
  // ordered by root key, then by path ignoring ASCII case.
  std::vector<std::string> KeyNames() const;

 private:
  bool HasKeyBelow(const std::string& name) const;

  Format format_;
  std::map<std::string, RegistryExportKey> keys_;  // by root + lower-case path
  RegistryExportKey empty_key_;                    // what a root or a parent without a line holds
};

// Why an export file is unusable, and where.
struct RegistryExportError {
  size_t line = 0;     // 1-based line where the file stops making sense; 0: the file as a whole
  std::string reason;  // what is wrong there, in a few words
};

// "line 7: dword value is not 8 hex digits", or the reason alone for line 0.
std::string DescribeRegistryExportError(const RegistryExportError& error);

// The format's rules an operator most often breaks, in one line, for a hint
// beside a RegistryExportError.
inline constexpr char kRegistryExportFormatRules[] =
    "the first line must be \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"; values "
    "are written \"Name\"=\"text\" with \\\\ and \\\" escaped";

// Parses the bytes of an export file: header "Windows Registry Editor Version
// 5.00" or "REGEDIT4" (UTF-8 with or without BOM, or UTF-16LE with BOM). Any
// malformed line, or a file over the size or entry caps, makes the whole file
// unusable: nullopt, and `*error` (when given) says why and on which line.
std::optional<RegistryExport> ParseRegistryExport(std::string_view file_bytes,
                                                  RegistryExportError* error = nullptr);

}  // namespace kestrel
