/*
 * Writes one text value under the current user's registry hive and turns a failed call into a
 * RunError. One status is carried through creating the key, setting the value and flushing, and
 * the key is closed before that status is judged. The same sub-key text serves the call itself
 * and, with the hive's name in front, the error description.
 */
#include "login/win32/saved_login_registry.h"

#include "login/login_dialog_model.h"
#include "platform/run_error.h"
#include "platform/windows/win32.h"

namespace kestrel::login {
namespace {

// Leaves the hive out, because RegCreateKeyExW takes it as a separate argument.
std::string SubKey(std::string_view application, std::string_view section) {
  return std::string(kSavedSettingsKey) + '\\' + std::string(application) + '\\' +
         std::string(section);
}

// Raises kPermissionDenied whatever `status` was; the system's own error survives only as the
// quoted context in the description.
[[noreturn]] void Fail(LONG status, const std::string& where, const char* what) {
  const RunError system = Win32Error(static_cast<uint32_t>(status), where);
  throw RunError(kPermissionDenied, std::string(StandardDescription(kPermissionDenied)) + ": " +
                                        what + " '" + system.context() + "'");
}

}  // namespace

std::string SavedSettingsKeyName(std::string_view application, std::string_view section) {
  return "HKEY_CURRENT_USER\\" + SubKey(application, section);
}

void SaveSettingInRegistry(std::string_view application, std::string_view section,
                           std::string_view key_name, const std::u16string& value) {
  const std::string where = SavedSettingsKeyName(application, section);
  HKEY key = nullptr;
  LONG status = ::RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(SubKey(application, section)).c_str(),
                                  0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                                  nullptr);
  if (status != ERROR_SUCCESS) Fail(status, where, "cannot create the settings key");
  // The terminating NUL is counted, as the registry expects of REG_SZ.
  const std::wstring data(value.begin(), value.end());
  // The size is in bytes with the terminator included: three characters give (3 + 1) * 2 = 8.
  status = ::RegSetValueExW(key, WideFromUtf8(key_name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  if (status == ERROR_SUCCESS) status = ::RegFlushKey(key);
  ::RegCloseKey(key);
  // Fail throws, so it must come after the close or the handle would stay open.
  if (status != ERROR_SUCCESS) Fail(status, where, "cannot write the settings store");
}

}  // namespace kestrel::login
