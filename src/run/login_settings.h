#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/installed_paths.h"
#include "platform/registry.h"

namespace kestrel {

struct RunState;

// The machine key that holds the database login: values "User", "Password"
// and "Server" below HKEY_LOCAL_MACHINE.
inline constexpr char kLoginSettingsKey[] =
    "Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB";

// That key's full name, "HKEY_LOCAL_MACHINE\Software\...\DB", as the
// operator's tools name it.
std::string LoginKeyFullName();

// Where a run reads its login settings, as --help and the journal name it: the
// settings file, or the key's full name where the settings are the machine's
// registry.
std::string LoginSettingsPlace(const InstalledPath& settings);

// The values of that key, in the order a run reads them.
inline constexpr char kUserValueName[] = "User";
inline constexpr char kPasswordValueName[] = "Password";
inline constexpr char kServerValueName[] = "Server";

// What a run answers (REQUEST_RETURN_CODE and REQUEST_ERROR_MSG) and logs when
// a login setting is empty, or the settings were refused.
inline constexpr char kMissingLoginCode[] = "50002";
inline constexpr char kMissingLoginMessage[] = "Some or all database login information is missing.";

// The password the shipped example settings file (Kestrelbatch.reg.example)
// holds until an operator writes the real one; the self-check names it.
inline constexpr char kExamplePassword[] = "change-me";

// The registry value types a run takes a setting from (REG_SZ and REG_DWORD);
// a value of any other type reads as empty.
bool IsLoginValueType(uint32_t type);

// The forms a "Server" setting takes, in one line, for a hint where it is
// empty, missing or incomplete.
std::string ServerSettingForms();

// What --check says of the settings file at `path`: whether a run reads its
// key, and in an operator's words why not, or what is still amiss.
struct SettingsFileDiagnosis {
  // A run reads no key from it (missing, blocked, not a regular file,
  // unreadable, changeable by others, malformed) and answers kMissingLoginCode.
  bool refused = false;
  // Why it is refused; for a file a run reads, a warning (others may read the
  // password), or empty when nothing is amiss.
  std::string finding;
  // What to do about the finding; may be empty.
  std::string hint;
};

SettingsFileDiagnosis DiagnoseSettingsFile(const std::string& path);

// A registry value as read: nothing, a text, or a 32-bit integer.
using RegistryValue = std::variant<std::monostate, std::string, int32_t>;

// "" for nothing, the text itself, or the integer's decimal digits.
std::string TextForm(const RegistryValue& value);

// Reads one value of an open key into `value` (written only on success).
// REG_SZ gives its text without the terminating NUL (a string stored without
// one keeps its last character); REG_DWORD its integer. Returns 0, the status
// of the failing registry call, or -1 for a value of another type.
int32_t QueryRegistryValue(Registry& registry, RegistryKey key, const std::string& value_name,
                           RegistryValue& value);

// Opens `key_path` below `root` for reading, reads `value_name` and closes the
// key again. A key or value that cannot be read gives nothing.
RegistryValue ReadRegistryString(Registry& registry, RegistryKey root, const std::string& key_path,
                                 const std::string& value_name);

// Where the settings are the machine's registry (Windows): the groups of many
// accounts that may read the login key, and so the password, in one line, and
// the fix; nullopt when none may (always on POSIX).
struct BroadKeyReaders {
  std::string finding;
  std::string fix;
};

std::optional<BroadKeyReaders> FindBroadKeyReaders();

// What --check says of one value of the login key, read as a run reads it.
struct LoginValueDiagnosis {
  std::string text;      // what a run takes; empty when it takes nothing
  bool refused = false;  // a failure: missing, of another type, empty, the example's placeholder
  std::string finding;   // "value "User" is text (REG_SZ): kb_user"; a password by its length
  std::string hint;      // may be empty
};

LoginValueDiagnosis DiagnoseLoginValue(Registry& registry, RegistryKey key,
                                       const std::string& value_name);

// Fills UserId, Password and ServerName from the machine's login settings and
// logs them (the password by its label alone). Settings the registry refuses
// (a file others may change) read as empty, and one more log line says why.
void GetFromRegistry(RunState& state);

}  // namespace kestrel
