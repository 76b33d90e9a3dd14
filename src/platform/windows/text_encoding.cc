#include "platform/text_encoding.h"

#include <clocale>
#include <string>

#include "platform/windows/win32.h"

namespace kestrel {

// The manifest makes the process's ANSI code page UTF-8 (Windows 10 1903 and
// later), so the system's narrow text, the C runtime's arguments and the ODBC
// driver's narrow text are UTF-8. A C runtime that knows the ".UTF8" locale
// (the Universal CRT) is set to it too; the older msvcrt does not know it and
// converts nothing the run relies on. What counts is the code page in force:
// an older Windows ignores the manifest and keeps its own.
TextEncoding UseUtf8CharacterType() {
  const char* runtime_locale = std::setlocale(LC_CTYPE, ".UTF8");
  const UINT code_page = ::GetACP();
  TextEncoding encoding;
  encoding.codeset = code_page == CP_UTF8 ? "UTF-8" : "code page " + std::to_string(code_page);
  encoding.locale = "ANSI code page " + std::to_string(code_page);
  if (runtime_locale != nullptr) encoding.locale += ", C runtime " + std::string(runtime_locale);
  return encoding;
}

}  // namespace kestrel
