#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

struct RunState;

// <WorkDirectory><RequestName>.in
std::string RequestFilePath(const RunState& state);

// The largest request file read. A request is a few NAME/value lines; the
// bound keeps a run's memory small whatever lies at the request path.
inline constexpr uint64_t kRequestFileMaxBytes = 64 * 1024 * 1024;

// Loads the request file into InputLines (once per run). A missing file, or
// anything there but a regular file, is logged as not found and leaves
// InputLines empty. A file larger than kRequestFileMaxBytes fails with 7 (out
// of memory) without being read. Failures are reported under "ReadInputFile",
// keeping the lines read so far. A read that stops short, failing part-way or
// meeting the end before the size the file had when opened, is logged as a
// cut request (bytes read, of how many, and the lines kept); a complete read
// logs nothing more.
void ReadInputFile(RunState& state);

// The value of request NAME `name`: field 4 of every line whose trimmed field 1
// equals the trimmed name (case-sensitive), each preceded by one space, with
// the outer spaces of the whole removed. Empty when no line has the NAME. A
// matching line with fewer than four fields reports error 9 under
// "GetValueFromPair" and gives empty text.
std::string GetValueFromPair(RunState& state, std::string_view name);

}  // namespace kestrel
