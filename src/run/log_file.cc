/*
 * Appends dated lines to the run's log and can tell beforehand whether that would work. Callers
 * need not check a result, because a failed write is trapped here.
 */
#include "run/log_file.h"

#include "files/log_text.h"
#include "platform/date_time.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string LogFilePath(const RunState& state) { return state.services.installation.log.path; }

void WriteToLogFile(RunState& state, std::string_view message) {
  const bool written = RunTrapped(state, "WriteToLogFile", [&] {
    std::string line = GeneralDateText(state.services.clock.Now());
    line += " - ";
    AppendLogMessage(line, message);
    line += "\r\n";
    state.services.files.Append(LogFilePath(state), line, state.log_lock_patience);
  });
  // The log cannot tell of its own lost lines, so the run record counts them.
  if (!written) ++state.record.log_lines_failed;
}

std::optional<AppendFault> LogFileFault(const RunState& state) {
  return state.services.files.InspectAppend(LogFilePath(state));
}

}  // namespace kestrel
