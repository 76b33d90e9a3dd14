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
    bool short_line = false;
    state.InputLines.ForEachMatch(Trim(name), [&](const RequestLines::Match& match) {
      if (!match.has_value_field) {
        short_line = true;
        return false;  // the lookup stops at the first line without a value
      }
      result += ' ';
      result += match.value;
      return true;
    });
    if (short_line) {
      result.clear();
      throw RunError(kSubscriptOutOfRange);
    }
    // Trimmed in place: a value may be as large as the request.
    result.erase(result.find_last_not_of(' ') + 1);
    result.erase(0, result.find_first_not_of(' '));
  });
  return result;
}

}  // namespace kestrel
