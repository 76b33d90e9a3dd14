#pragma once

#include <string>

namespace kestrel {

struct RunState;

// <WorkDirectory><RequestName>.out
std::string ResponseFilePath(const RunState& state);

// Starts the response file as soon as its path is known: from now on
// OutputLines streams into a staged file beside it, the lines appended so far
// first. A failure is kept and reported by WriteOutputFile.
void StartResponseFile(RunState& state);

// Replaces the response file with the lines of OutputLines, each ended by
// CR LF: an earlier file is deleted first, then the new one is handed over
// whole (its staged file synced and renamed into place). A failure, here or
// while the lines streamed, is reported under "WriteOutputFile" into
// OutputLines only, and leaves no partial file. Lines appended afterwards
// stay in memory.
void WriteOutputFile(RunState& state);

}  // namespace kestrel
