#include "run/log_file.h"

#include "platform/date_time.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string LogFilePath(const RunState& state) {
  return LocateInstalledFile(InstalledFile::kLog, state.services.program).path;
}

namespace {

// Adds `message` with each CR written as "<CR>" and each LF as "<LF>", so a
// value carrying a line break (a request name, say) cannot start a line of
// its own.
void AppendOnOneLine(std::string& line, std::string_view message) {
  for (size_t begin = 0;;) {
    const size_t brk = message.find_first_of("\r\n", begin);
    line.append(message.substr(begin, brk - begin));
    if (brk == std::string_view::npos) return;
    line += message[brk] == '\r' ? "<CR>" : "<LF>";
    begin = brk + 1;
  }
}

}  // namespace

void WriteToLogFile(RunState& state, std::string_view message) {
  RunTrapped(state, "WriteToLogFile", [&] {
    std::string line = GeneralDateText(state.services.clock.Now());
    line += " - ";
    AppendOnOneLine(line, message);
    line += "\r\n";
    state.services.files.Append(LogFilePath(state), line);
  });
}

}  // namespace kestrel
