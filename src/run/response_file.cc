#include "run/response_file.h"

#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string ResponseFilePath(const RunState& state) {
  return state.WorkDirectory + state.RequestName + ".out";
}

void StartResponseFile(RunState& state) {
  CatchRunError(
      [&] {
        state.OutputLines.StreamTo(state.services.files.CreateStaged(ResponseFilePath(state)));
      },
      [&](const RunError& failure) { state.OutputLines.FailStream(failure); });
}

void WriteOutputFile(RunState& state) {
  WriteToLogFile(state, "WriteOutputFile() called.");
  RunTrapped(state, "WriteOutputFile", [&] {
    if (!state.OutputLines.streaming()) StartResponseFile(state);
    ResponseLines::StreamEnd stream = state.OutputLines.EndStream();
    const std::string path = ResponseFilePath(state);
    FileSystem& files = state.services.files;
    if (files.Exists(path)) files.Delete(path);
    if (stream.failure) throw *stream.failure;
    stream.file->Commit();
  });
}

}  // namespace kestrel
