#include "run/request_file.h"

#include <memory>

#include "files/request_lines.h"
#include "platform/ascii_text.h"
#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string RequestFilePath(const RunState& state) {
  return state.WorkDirectory + state.RequestName + ".in";
}

void ReadInputFile(RunState& state) {
  const std::string path = RequestFilePath(state);
  WriteToLogFile(state, "ReadInputFile() called. File name := " + path);
  RunTrapped(state, "ReadInputFile", [&] {
    // Anything but a regular file (a FIFO, a device, a directory) counts as
    // missing: reading one could block the run or never end.
    std::unique_ptr<SequentialFile> file = state.services.files.OpenForReading(path);
    if (file == nullptr) {
      WriteToLogFile(state, "ReadInputFile() could not find file. File name := " + path);
      return;
    }
    if (file->Size() > kRequestFileMaxBytes) throw RunError(kOutOfMemory);
    ReadRequestLines(*file, state.InputLines, kRequestFileMaxBytes);
  });
}

std::string GetValueFromPair(RunState& state, std::string_view name) {
  std::string result;
  RunTrapped(state, "GetValueFromPair", [&] {
    for (const RequestLines::Match& match : state.InputLines.MatchesFor(Trim(name))) {
      if (!match.has_value_field) {
        result.clear();
        throw RunError(kSubscriptOutOfRange);
      }
      result += ' ';
      result += match.value;
    }
    result = std::string(Trim(result));
  });
  return result;
}

}  // namespace kestrel
