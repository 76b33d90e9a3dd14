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
  // Errors trapped and answered in the response, with their context.
  std::vector<RecordedError> trapped;
};

}  // namespace kestrel
