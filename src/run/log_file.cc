#include "run/log_file.h"

#include <ostream>

#include "files/log_text.h"
#include "platform/date_time.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string LogFilePath(const RunState& state) { return state.services.installation.log.path; }

void WriteToLogFile(RunState& state, std::string_view message) {
  CatchRunError(
      [&] {
        std::string line = GeneralDateText(state.services.clock.Now());
        line += " - ";
        AppendLogMessage(line, message);
        line += "\r\n";
        state.services.files.Append(LogFilePath(state), line, state.log_lock_patience);
      },
      [&](const RunError& error) {
        AppendErrorToOutputData(state, error, "WriteToLogFile");
        // The operator looks in the log: tell him once where else to look.
        if (state.record.log_lines_failed++ > 0) return;
        std::string told = state.ProgramName() + ": the log was not written: ";
        AppendLogMessage(told, error.context().empty()
                                   ? LogFilePath(state) + ": " + error.description()
                                   : error.context());
        state.services.standard_error << told << '\n' << std::flush;
      });
}

std::optional<AppendFault> LogFileFault(const RunState& state) {
  return state.services.files.InspectAppend(LogFilePath(state));
}

}  // namespace kestrel
