#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "files/error_report.h"
#include "platform/run_error.h"

namespace kestrel {

struct RunState;

// Runs `body`; any error it raises is turned into a RunError and handed to
// `on_error` instead of travelling further. Returns true when `body` finished.
template <typename Body, typename OnError>
bool CatchRunError(Body&& body, OnError&& on_error) {
  try {
    body();
    return true;
  } catch (const RunError& error) {
    on_error(error);
  } catch (const std::bad_alloc&) {
    on_error(RunError(kOutOfMemory));
  } catch (const std::exception& error) {
    on_error(RunError(kInternalError, error.what()));
  }
  return false;
}

// Runs `body` under the trap of routine `routine`: a trapped error is answered
// through AppendErrorToOutputData with the routine's name as its source.
template <typename Body>
bool RunTrapped(RunState& state, std::string_view routine, Body&& body) {
  return CatchRunError(std::forward<Body>(body), [&](const RunError& error) {
    AppendErrorToOutputData(state, error.number(), error.description(), routine);
  });
}

}  // namespace kestrel
