#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

struct RunState;

// Appends the response line "name|second|third|value" to OutputLines. A
// failure (out of memory) is reported under "AppendToOutputData".
void AppendToOutputData(RunState& state, std::string_view name, std::string_view value,
                        int16_t second = 1, int16_t third = 1);

// Appends "name|1|1|value" and lets a failure travel: for the error report
// itself, which must not report its own failures again.
void AppendResponseLine(RunState& state, std::string_view name, std::string_view value);

}  // namespace kestrel
