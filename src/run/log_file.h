#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/installed_paths.h"

namespace kestrel {

struct RunState;

// Where the run logs, as the installation's paths located it:
// $KESTRELBATCH_LOG when set and not empty, else the build's default, else
// the file beside the executable (see platform/installed_paths.h).
std::string LogFilePath(const RunState& state);

// Appends "<general date> - <message>" and CR LF to the log file in one write.
// Every event stays on one line and no line grows without bound: control
// characters are written by name ("<CR>", "<LF>", "<ESC>", ...) and a message
// is cut after kLogMessageMaxBytes (see files/log_text.h). The lines of one
// run wait for another holder of the log's lock once, a short time in all
// (LockPatience); after that they are written without the lock.
// A failure (the log cannot be opened or written, or is not a regular file)
// is reported into the response data under "WriteToLogFile" and not logged
// again; the caller goes on as if the line had been written.
void WriteToLogFile(RunState& state, std::string_view message);

// Why a log line could not be written now, found without writing to the log
// or creating it: something there that is not a regular file (75), no
// permission to write it or to create it (70, naming the owner of the file or
// folder), its folder missing (76). Nothing when a line could be written.
std::optional<AppendFault> LogFileFault(const RunState& state);

}  // namespace kestrel
