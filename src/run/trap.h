#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/run_error.h"

namespace kestrel {

struct RunState;

// The trap every routine answers its errors through. A routine runs its steps
// under RunTrapped (or RunTrappedWithAdoReport); an error they raise never
// travels further but is answered here, and the run goes on.

// Answers a trapped error with three response lines: REQUEST_RETURN_CODE (the
// number), REQUEST_ERROR_MSG (the description) and REQUEST_ERROR_SOURCE
// (ProgramName immediately followed by the routine's name). Never fails
// towards its caller and writes nothing to the log.
void AppendErrorToOutputData(RunState& state, int32_t number, std::string_view description,
                             std::string_view routine_name);

// Answers `error` as above and keeps it, with its context (the path and the
// system's words), in state.record.trapped for the run journal. Never fails
// towards its caller.
void AppendErrorToOutputData(RunState& state, const RunError& error, std::string_view routine_name);

// Runs `body` under the trap of routine `routine`: a trapped error is answered
// through AppendErrorToOutputData with the routine's name as its source.
// Returns true when `body` finished.
template <typename Body>
bool RunTrapped(RunState& state, std::string_view routine, Body&& body) {
  return CatchRunError(std::forward<Body>(body), [&](const RunError& error) {
    AppendErrorToOutputData(state, error, routine);
  });
}

// The answer of the routines that consult the connection's error collection:
// when it holds errors, each is logged as "ADO Error #<number>|<description>|
// (Source: <source>)|(SQL State: <state>)|(NativeError: <native>)" and nothing
// is appended to the response (the first record is kept in
// state.record.logged for the run journal); otherwise `error` is answered
// through AppendErrorToOutputData under `routine`.
void AdoErrorReport(RunState& state, const RunError& error, std::string_view routine);

// Runs `body` under a trap answered by AdoErrorReport.
template <typename Body>
bool RunTrappedWithAdoReport(RunState& state, std::string_view routine, Body&& body) {
  return CatchRunError(std::forward<Body>(body),
                       [&](const RunError& error) { AdoErrorReport(state, error, routine); });
}

}  // namespace kestrel
