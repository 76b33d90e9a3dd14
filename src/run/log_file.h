#pragma once

#include <string>
#include <string_view>

#include "platform/installed_paths.h"

namespace kestrel {

struct RunState;

// Where the run logs: $KESTRELBATCH_LOG when set and not empty, else the
// build's default, else the file beside the executable,
// <ProgramDirectory>/<ProgramName>.log (see platform/installed_paths.h).
std::string LogFilePath(const RunState& state);

// Appends "<general date> - <message>" and CR LF to the log file in one write.
// Every event stays on one line: a CR in the message is written as "<CR>" and
// an LF as "<LF>".
// A failure is reported into the response data under "WriteToLogFile" and not
// logged again; the caller goes on as if the line had been written.
void WriteToLogFile(RunState& state, std::string_view message);

}  // namespace kestrel
