#include "run/log_file.h"

#include <cstdlib>

#include "platform/date_time.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string LogFilePath(const RunState& state) {
  const char* named = std::getenv(kLogFileVariable);
  if (named != nullptr && *named != '\0') return named;
  return state.ProgramDirectory() + state.services.program.separator + state.ProgramName() + ".log";
}

void WriteToLogFile(RunState& state, std::string_view message) {
  RunTrapped(state, "WriteToLogFile", [&] {
    std::string line = GeneralDateText(state.services.clock.Now());
    line += " - ";
    line += message;
    line += "\r\n";
    state.services.files.Append(LogFilePath(state), line);
  });
}

}  // namespace kestrel
