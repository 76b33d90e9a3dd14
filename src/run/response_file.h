#pragma once

#include <string>
#include <string_view>

namespace kestrel {

struct RunState;

// <WorkDirectory><RequestName>.out
std::string ResponseFilePath(const RunState& state);

// Starts the response file as soon as its path is known. First an earlier
// file at the path is removed, so that while this run works no caller takes
// an earlier run's answer for this one's. When it cannot be removed, the
// operator is told at once (see below) and the run goes on. Then OutputLines
// streams into a staged file beside the path, the lines appended so far
// first. A failure to stage is kept and reported by WriteOutputFile.
void StartResponseFile(RunState& state);

// What --check says of a folder requests are answered in: a run stages the
// answer there and renames it into place, so this account must create and
// rename files in it; whoever else may write it may place requests and
// remove answers.
struct AnswerFolderDiagnosis {
  bool refused = false;  // no answer can be written there: a failure
  // Why it is refused; for a folder that takes answers, a warning (others may
  // replace its files) or empty when nothing is amiss.
  std::string finding;
  std::string hint;  // what to do about the finding
};

AnswerFolderDiagnosis DiagnoseAnswerFolder(RunState& state, const std::string& folder);

// For a routine that is about to change the desk (create, update or close a
// ticket): true when its answer can take its place, that is, the response
// file's staged file is still in the request folder (where one was started)
// and no earlier file stands at the response path (one there is removed
// now). Otherwise the routine must not change the desk: a caller would read
// an old or forged answer for work that was done. The refusal is told as a
// failure of WriteOutputFile is (one log line, standard error):
//   WriteOutputFile() stopped <routine> before it changed the desk: <number>
//   <description>: <where>
// kept in state.record.desk_change_refused under `routine`, and answered in
// the response under `routine`.
bool AnswerCanTakeItsPlace(RunState& state, std::string_view routine);

// Replaces the response file with the lines of OutputLines, each ended by
// CR LF: an earlier file is deleted first, then the new one is handed over
// whole (its staged file synced and renamed into place). A failure, here or
// while the lines streamed, is reported under "WriteOutputFile" into
// OutputLines only, and leaves no partial file. Lines appended afterwards
// stay in memory.
//
// A failure reaches no response, so the operator is told where he looks: one
// log line and the same words on standard error, after the program's name:
//   WriteOutputFile() failed: <number> <description>: <where>
// and, from StartResponseFile, for an earlier file that stays:
//   WriteOutputFile() failed to remove the earlier response: <number>
//   <description>: <where>
// <where> is the error's context, the path and the system's words
// ("/srv/in/a.out: Permission denied"), or the response path alone when the
// error has none. The facts also go to state.record (response_written,
// response_failure, earlier_response_kept).
void WriteOutputFile(RunState& state);

}  // namespace kestrel
