#pragma once

#include <functional>
#include <string_view>

#include "platform/run_error.h"

namespace kestrel::login {

// Where the dialog reports a trapped error (the dialog's stand-in for the
// run's error report: the dialog has no run, so no response data). Called
// with the reporting routine's name as source, e.g. "frmLogin.SaveToRegistry"
// or "ScramblePassword", and the error.
using ErrorReporter = std::function<void(std::string_view source, const RunError& error)>;

}  // namespace kestrel::login
