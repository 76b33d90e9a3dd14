#pragma once

#include <string>
#include <string_view>

namespace kestrel::login {

// The per-user saved-settings store on Windows: the key
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>,
// one REG_SZ value per entry (readable with `reg query`). The whole text is
// stored, a character of code 0 included.
//
// Writes one entry and flushes the key before returning. Throws RunError 70
// (Permission denied) when the key cannot be created or written; the
// description names the key and gives the system's words.
void SaveSettingInRegistry(std::string_view application, std::string_view section,
                           std::string_view key_name, const std::u16string& value);

// "HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>".
std::string SavedSettingsKeyName(std::string_view application, std::string_view section);

}  // namespace kestrel::login
