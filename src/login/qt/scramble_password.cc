/*
 * Carries a QString through ScrambleText as UTF-16 and turns the nullopt of an invalid key into an
 * empty QString.
 */
#include "login/qt/scramble_password.h"

#include "login/scramble_text.h"

namespace kestrel::login {

QString ScramblePassword(const QString& text, std::string_view key, const ErrorReporter& report) {
  const std::optional<std::u16string> scrambled = ScrambleText(text.toStdU16String(), key, report);
  return scrambled ? QString::fromStdU16String(*scrambled) : QString();
}

}  // namespace kestrel::login
