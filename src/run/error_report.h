#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

struct RunState;

// Answers a trapped error with three response lines: REQUEST_RETURN_CODE (the
// number), REQUEST_ERROR_MSG (the description) and REQUEST_ERROR_SOURCE
// (ProgramName immediately followed by the routine's name). Never fails
// towards its caller and writes nothing to the log.
void AppendErrorToOutputData(RunState& state, int32_t number, std::string_view description,
                             std::string_view routine_name);

}  // namespace kestrel
