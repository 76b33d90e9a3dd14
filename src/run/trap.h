#pragma once

#include <string_view>
#include <utility>

#include "platform/run_error.h"
#include "run/error_report.h"

namespace kestrel {

struct RunState;

// Runs `body` under the trap of routine `routine`: a trapped error is answered
// through AppendErrorToOutputData with the routine's name as its source.
template <typename Body>
bool RunTrapped(RunState& state, std::string_view routine, Body&& body) {
  return CatchRunError(std::forward<Body>(body), [&](const RunError& error) {
    AppendErrorToOutputData(state, error.number(), error.description(), routine);
  });
}

}  // namespace kestrel
