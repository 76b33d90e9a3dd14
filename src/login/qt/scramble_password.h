#pragma once

#include <QString>

#include <string_view>

#include "login/login_error_report.h"

namespace kestrel::login {

// Scrambles `text` with `key`: each UTF-16 code unit at 0-based position p is
// XORed with the code of key character p mod 8, so the key repeats every 8
// characters and a character equal to its key character becomes code 0.
// The result has the same length as `text`; `text` is not changed. For ASCII
// text the codes are the ANSI codes. Applying it to its own result with the
// same key gives back `text`.
//
// Failure: if `key` is not 8 printable ASCII characters the error (5,
// Invalid procedure call or argument) is trapped, reported to `report` under
// the source "ScramblePassword", and the empty text is returned, so the clear
// text is never handed on as if scrambled.
QString ScramblePassword(const QString& text, std::string_view key, const ErrorReporter& report);

}  // namespace kestrel::login
