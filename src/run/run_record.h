#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// A trapped error with what its response lines leave out.
struct RecordedError {
  std::string routine;  // the trapping routine, e.g. "WriteOutputFile"
  int32_t number = 0;
  std::string description;
  std::string context;  // the path and the system's words; may be empty
};

// A REQUEST_RETURN_CODE line of the response with the message and source
// lines that follow it, each cut to kNotedTextMaxBytes.
struct NotedReturnCode {
  std::string code;
  std::string message;  // REQUEST_ERROR_MSG (or REQUEST_ERROR_MSG_CODE); empty when none
  std::string source;   // REQUEST_ERROR_SOURCE; empty when none
  // Appended once the response file was written or had failed (the session
  // release's report), so in no response file.
  bool after_response = false;
};

// Facts of one run that neither its response nor its log keeps, gathered as
// the run goes, for the run journal and standard error. Routines note facts
// here; nothing in the run reads them back to decide anything.
struct RunRecord {
  // ConnectToDatabase opened the connection.
  bool connection_opened = false;
  // The response file took its place whole.
  bool response_written = false;
  // Why the response file did not take its place, when it did not.
  std::optional<RecordedError> response_failure;
  // Why an earlier response file could not be removed when the run began,
  // so that it may still lie at the response path.
  std::optional<RecordedError> earlier_response_kept;
  // Why a routine that was to change the desk was stopped before it did
  // (its answer could not take its place), under that routine's name.
  std::optional<RecordedError> desk_change_refused;
  // Errors trapped and answered in the response, with their context.
  std::vector<RecordedError> trapped;
  // Errors answered in the log alone (the ADO error report): the routine,
  // and the first record of the connection's error collection.
  std::vector<RecordedError> logged;

  // The first kNotedReturnCodesMax return codes the run answered, in order,
  // and how many came after them: noted as lines are appended, so a large
  // answer costs no memory here.
  std::vector<NotedReturnCode> return_codes;
  uint64_t return_codes_not_noted = 0;
  static constexpr size_t kNotedReturnCodesMax = 32;
  static constexpr size_t kNotedTextMaxBytes = 1024;

  // Log lines that could not be written (each answered in the response).
  uint64_t log_lines_failed = 0;
};

// Whether the run failed, as monitoring counts it: it did not connect, its
// response was not written, it answered a return code other than 0, or a
// database error was answered in the log alone. The one rule behind the
// journal's "failed", the exit status on request and every report of
// failed runs.
bool RunFailed(const RunRecord& record);

// The first return code other than 0 the run answered, or, when it answered
// none, the first database error it answered in the log alone (its number);
// empty when there is neither. What a report of a failed run names first.
std::string FirstFailingCode(const RunRecord& record);

}  // namespace kestrel
