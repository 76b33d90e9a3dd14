/*
 * Scrambles a copy of a QString by XORing its code units with the repeating key. An invalid key is
 * thrown as a RunError and caught in the same function, so the caller sees a report and an empty
 * string, not an exception.
 */
#include "login/scramble_password.h"

#include "login/scramble_key.h"
#include "platform/run_error.h"

namespace kestrel::login {

QString ScramblePassword(const QString& text, std::string_view key, const ErrorReporter& report) {
  try {
    if (!IsValidScrambleKey(key)) {
      throw RunError(kInvalidProcedureCall,
                     "Invalid procedure call or argument: the scramble key is not 8 printable "
                     "ASCII characters");
    }
    QString copy = text;
    for (qsizetype i = 0; i < copy.size(); ++i) {
      const auto key_code = static_cast<char16_t>(
          static_cast<unsigned char>(key[static_cast<std::size_t>(i) % kScrambleKeyLength]));
      copy[i] = QChar(static_cast<char16_t>(copy[i].unicode() ^ key_code));
    }
    return copy;
  } catch (const RunError& error) {
    // An empty reporter is allowed; the failure then shows only in the result.
    if (report) report("ScramblePassword", error);
    return QString();
  }
}

}  // namespace kestrel::login
