#pragma once

#include <string>
#include <string_view>

namespace kestrel::db::odbc {

// Conversions between the process locale's character set (the program calls
// setlocale(LC_ALL, "")) and the UTF-16 that wide parameters and columns use.
// Bytes the locale cannot decode become U+FFFD; characters it cannot encode
// become '?', as the platform's own wide-to-narrow conversion does.
std::u16string LocaleToUtf16(std::string_view text);
std::string Utf16ToLocale(std::u16string_view text);

}  // namespace kestrel::db::odbc
