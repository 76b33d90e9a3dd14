#include "platform/text_encoding.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace kestrel {

namespace {

bool CharacterTypeIsUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The locale name the environment gives the character type, as the C library
// reads it.
std::string EnvironmentLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

std::string CharacterTypeLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name != nullptr ? name : "";
}

}  // namespace

TextEncoding UseUtf8CharacterType() {
  // An environment naming a locale that is not installed leaves "C" in force.
  std::setlocale(LC_CTYPE, "");
  TextEncoding encoding;
  if (!CharacterTypeIsUtf8()) {
    encoding.replaced = EnvironmentLocale();
    // C.UTF-8 is built into current C libraries; the others cover older ones.
    for (const char* utf8 : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (std::setlocale(LC_CTYPE, utf8) != nullptr && CharacterTypeIsUtf8()) break;
    }
  }
  encoding.locale = CharacterTypeLocale();
  encoding.codeset = ::nl_langinfo(CODESET);
  return encoding;
}

}  // namespace kestrel
