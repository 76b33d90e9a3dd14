#include "run/response_file.h"

#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string ResponseFilePath(const RunState& state) {
  return state.WorkDirectory + state.RequestName + ".out";
}

void WriteOutputFile(RunState& state) {
  WriteToLogFile(state, "WriteOutputFile() called.");
  RunTrapped(state, "WriteOutputFile", [&] {
    const std::string path = ResponseFilePath(state);
    FileSystem& files = state.services.files;
    if (files.Exists(path)) files.Delete(path);
    files.WriteWholeFile(path, state.OutputLines.Bytes());
  });
}

}  // namespace kestrel
