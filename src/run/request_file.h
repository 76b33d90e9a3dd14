#pragma once

#include <string>
#include <string_view>

namespace kestrel {

struct RunState;

// <WorkDirectory><RequestName>.in
std::string RequestFilePath(const RunState& state);

// Loads the request file into InputLines (once per run). A missing file is
// logged and leaves InputLines empty; other failures are reported under
// "ReadInputFile", keeping the lines read so far.
void ReadInputFile(RunState& state);

// The value of request NAME `name`: field 4 of every line whose trimmed field 1
// equals the trimmed name (case-sensitive), each preceded by one space, with
// the outer spaces of the whole removed. Empty when no line has the NAME. A
// matching line with fewer than four fields reports error 9 under
// "GetValueFromPair" and gives empty text.
std::string GetValueFromPair(RunState& state, std::string_view name);

}  // namespace kestrel
