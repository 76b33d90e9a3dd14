#pragma once

#include <string>

namespace kestrel {

// The character type the process's text follows.
struct TextEncoding {
  // The locale the character type follows now ("C.UTF-8", "en_US.UTF-8").
  std::string locale;
  // Its character set as the system names it ("UTF-8").
  std::string codeset;
  // The locale the environment asked for, when it was not UTF-8 (or not
  // installed) and was replaced; empty when the environment's own is in force.
  std::string replaced;
};

// Makes the process's character type UTF-8 whatever the environment says
// (cron, service managers and "env -i" give the C locale), so the ODBC driver
// converts the run's UTF-8 text correctly. The environment's locale is kept
// when it is UTF-8; every other category stays "C": dates and numbers are
// formatted by the program in fixed forms. Called once at start-up, before
// anything reads or converts text.
TextEncoding UseUtf8CharacterType();

}  // namespace kestrel
