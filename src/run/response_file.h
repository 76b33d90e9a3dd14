#pragma once

#include <string>

namespace kestrel {

struct RunState;

// <WorkDirectory><RequestName>.out
std::string ResponseFilePath(const RunState& state);

// Replaces the response file with the lines of OutputLines, each ended by
// CR LF: an earlier file is deleted first, then the new one is handed over
// whole (written aside and renamed into place). A failure is reported under
// "WriteOutputFile" into OutputLines only, and leaves no partial file.
void WriteOutputFile(RunState& state);

}  // namespace kestrel
