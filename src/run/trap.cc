#include "run/trap.h"

#include <string>
#include <vector>

#include "run/log_file.h"
#include "run/response_data.h"
#include "run/run_state.h"

namespace kestrel {

void AppendErrorToOutputData(RunState& state, int32_t number, std::string_view description,
                             std::string_view routine_name) {
  try {
    AppendResponseLine(state, "REQUEST_RETURN_CODE", std::to_string(number));
    AppendResponseLine(state, "REQUEST_ERROR_MSG", description);
    AppendResponseLine(state, "REQUEST_ERROR_SOURCE",
                       state.ProgramName() + std::string(routine_name));
  } catch (...) {
    // Reporting never recurses: stop quietly, keeping the lines already appended.
  }
}

void AppendErrorToOutputData(RunState& state, const RunError& error,
                             std::string_view routine_name) {
  try {
    state.record.trapped.push_back(RecordedError{std::string(routine_name), error.number(),
                                                 error.description(), error.context()});
  } catch (...) {
    // Out of memory: the response lines below still matter more.
  }
  AppendErrorToOutputData(state, error.number(), error.description(), routine_name);
}

void AdoErrorReport(RunState& state, const RunError& error, std::string_view routine) {
  const db::Connection* connection = state.DbConnection.get();
  if (connection == nullptr || connection->Errors().empty()) {
    AppendErrorToOutputData(state, error, routine);
    return;
  }
  // Copied: logging may not disturb the collection being reported.
  const std::vector<db::DbError> errors = connection->Errors();
  try {
    const db::DbError& first = errors.front();
    state.record.logged.push_back(RecordedError{
        std::string(routine), first.number, first.description,
        "SQL State: " + first.sql_state + ", NativeError: " + std::to_string(first.native_error)});
  } catch (...) {
    // Out of memory: the log lines below still matter more.
  }
  for (const db::DbError& e : errors) {
    WriteToLogFile(state, "ADO Error #" + std::to_string(e.number) + "|" + e.description +
                              "|(Source: " + e.source + ")|(SQL State: " + e.sql_state +
                              ")|(NativeError: " + std::to_string(e.native_error) + ")");
  }
}

}  // namespace kestrel
