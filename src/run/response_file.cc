/*
 * Stages a run's answer while the run works and hands it over at the end. StartResponseFile clears
 * the response path and opens the stream, AnswerCanTakeItsPlace checks both again before a routine
 * changes the desk, and WriteOutputFile ends the stream and commits the staged file. A RunError on
 * the way is kept in OutputLines or state.record instead of reaching the caller, and TellOperator
 * carries it to the log and standard error. DiagnoseAnswerFolder stands apart: it inspects a
 * folder and stages nothing.
 */
#include "run/response_file.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "files/log_text.h"
#include "platform/file_access.h"
#include "platform/file_diagnosis.h"
#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

constexpr std::string_view kRoutine = "WriteOutputFile";

// Tells the operator of a failure that no response can carry, in one log line
// and one line on standard error: "WriteOutputFile() <what>: <number>
// <description>: <where>" (see response_file.h), and notes it in `noted`.
// Never fails towards its caller.
void TellOperator(RunState& state, std::string_view what, const RunError& error,
                  std::optional<RecordedError>& noted) {
  // The facts are noted before the line is built or written, so `noted` stands even when the log
  // or standard error then fails. The empty handler drops such a later failure.
  CatchRunError(
      [&] {
        noted = RecordedError{std::string(kRoutine), error.number(), error.description(),
                              error.context()};
        std::string line = std::string(kRoutine) + "() " + std::string(what) + ": " +
                           std::to_string(error.number()) + " " + error.description() + ": ";
        line += error.context().empty() ? ResponseFilePath(state) : error.context();
        WriteToLogFile(state, line);
        // The same line on standard error, kept on one line as the log keeps it.
        std::string told = state.ProgramName() + ": ";
        AppendLogMessage(told, line);
        state.services.standard_error << told << '\n' << std::flush;
      },
      [](const RunError&) {});
}

// Streams OutputLines into a staged file beside the response path; a failure
// is kept for WriteOutputFile.
void StageResponseFile(RunState& state) {
  CatchRunError(
      [&] {
        state.OutputLines.StreamTo(state.services.files.CreateStaged(ResponseFilePath(state)));
      },
      [&](const RunError& failure) { state.OutputLines.FailStream(failure); });
}

// Removes an earlier file (or link, or anything) at the response path.
void RemoveEarlierResponse(RunState& state) {
  const std::string path = ResponseFilePath(state);
  FileSystem& files = state.services.files;
  // Nothing at the path is no failure: Delete runs only when something stands there, and its error
  // travels to the caller.
  if (files.Exists(path)) files.Delete(path);
}

}  // namespace

std::string ResponseFilePath(const RunState& state) {
  return state.WorkDirectory + state.RequestName + ".out";
}

void StartResponseFile(RunState& state) {
  CatchRunError([&] { RemoveEarlierResponse(state); },
                [&](const RunError& error) {
                  TellOperator(state, "failed to remove the earlier response", error,
                               state.record.earlier_response_kept);
                });
  StageResponseFile(state);
}

bool AnswerCanTakeItsPlace(RunState& state, std::string_view routine) {
  // A stream fault is looked for first; when there is one, the earlier file is not touched here,
  // and its removal is left to WriteOutputFile.
  std::optional<RunError> obstacle = state.OutputLines.StreamFault();
  if (!obstacle) {
    CatchRunError([&] { RemoveEarlierResponse(state); },
                  [&](const RunError& error) { obstacle = error; });
  }
  if (!obstacle) return true;
  TellOperator(state, "stopped " + std::string(routine) + " before it changed the desk", *obstacle,
               state.record.desk_change_refused);
  // TellOperator notes the error under "WriteOutputFile", so the stopped routine's name is put in
  // afterwards. Noting can itself fail and leave the optional empty, hence the check.
  if (state.record.desk_change_refused) state.record.desk_change_refused->routine = routine;
  AppendErrorToOutputData(state, *obstacle, routine);
  return false;
}

void WriteOutputFile(RunState& state) {
  WriteToLogFile(state, "WriteOutputFile() called.");
  CatchRunError(
      [&] {
        // Covers a run that comes here with no stream under way: its lines are staged now, from
        // memory.
        if (!state.OutputLines.streaming()) StageResponseFile(state);
        // The order matters: the stream ends, the earlier file goes, and only then is a kept
        // failure thrown. A run whose stream failed thus still tries to clear an older answer that
        // a caller could take for its own. If the removal throws, its error is the one reported.
        ResponseLines::StreamEnd stream = state.OutputLines.EndStream();
        RemoveEarlierResponse(state);
        if (stream.failure) throw *stream.failure;
        stream.file->Commit();
        // Reached only once Commit has returned, so after a failed commit RunFailed still sees no
        // response written.
        state.record.response_written = true;
      },
      [&](const RunError& error) {
        AppendErrorToOutputData(state, error, kRoutine);
        TellOperator(state, "failed", error, state.record.response_failure);
      });
}

AnswerFolderDiagnosis DiagnoseAnswerFolder(RunState& state, const std::string& folder) {
  const std::string account = CurrentAccountName();
  const std::string answer = folder + state.services.program.separator + "NAME.out";
  if (const std::optional<AppendFault> fault = state.services.files.InspectAppend(answer)) {
    // A folder hidden by a blocked path cannot be called missing, so that case falls through to
    // the permission finding below.
    if (const FileAccess access = InspectFileAccess(folder); !access.exists && !access.blocked) {
      return {true, "request folder " + folder + " does not exist" + SystemWordsAside(access),
              "make it for the account that runs Kestrelbatch: install -d -o " + account + " " +
                  folder};
    }
    return {
        true,
        "request folder " + folder + ": this account (" + account +
            ") may not create and rename files there (" + fault->error.context() + ")",
        "let the account that runs Kestrelbatch write the folder: chown " + account + " " + folder};
  }
  // The sticky bit keeps each caller's files its own.
  if (const FileAccess access = InspectFileAccess(folder);
      access.others_can_write && (access.mode & 01000) == 0) {
    // Only a warning, since answers can still be written. Mode 0770 & 01000 gives 0 and lets the
    // warning through; 1770 & 01000 gives 01000 and holds it back.
    return {
        false,
        "its group or others may write request folder " + folder + " (mode " +
            PermissionBitsText(access.mode) + "): they may remove or replace its files",
        "let only the callers' group write it and keep their files apart: chmod 1770 " + folder};
  }
  return {};
}

}  // namespace kestrel
