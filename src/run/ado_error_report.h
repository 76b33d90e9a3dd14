#pragma once

#include <string_view>

#include "platform/run_error.h"

namespace kestrel {

struct RunState;

// The answer of the routines that consult the connection's error collection:
// when it holds errors, each is logged as "ADO Error #<number>|<description>|
// (Source: <source>)|(SQL State: <state>)|(NativeError: <native>)" and nothing
// is appended to the response; otherwise `error` is reported under `routine`.
void AdoErrorReport(RunState& state, const RunError& error, std::string_view routine);

// Runs `body` under a trap answered by AdoErrorReport.
template <typename Body>
bool RunTrappedWithAdoReport(RunState& state, std::string_view routine, Body&& body);

}  // namespace kestrel

#include "run/trap.h"

namespace kestrel {

template <typename Body>
bool RunTrappedWithAdoReport(RunState& state, std::string_view routine, Body&& body) {
  return CatchRunError(std::forward<Body>(body),
                       [&](const RunError& error) { AdoErrorReport(state, error, routine); });
}

}  // namespace kestrel
