/*
 * Picks one of two answers for a trapped error: the connection's own errors go to the log, or,
 * when it holds none, the trapped error goes into the response.
 */
#include "run/ado_error_report.h"

#include <string>

#include "run/error_report.h"
#include "run/log_file.h"
#include "run/run_state.h"

namespace kestrel {

void AdoErrorReport(RunState& state, const RunError& error, std::string_view routine) {
  const db::Connection* connection = state.DbConnection.get();
  // A run without a connection object has no collection to consult, so null counts as "no errors"
  // and must be tested first.
  if (connection == nullptr || connection->Errors().empty()) {
    AppendErrorToOutputData(state, error.number(), error.description(), routine);
    return;
  }
  // Copied: logging may not disturb the collection being reported.
  const std::vector<db::DbError> errors = connection->Errors();
  for (const db::DbError& e : errors) {
    WriteToLogFile(state, "ADO Error #" + std::to_string(e.number) + "|" + e.description +
                              "|(Source: " + e.source + ")|(SQL State: " + e.sql_state +
                              ")|(NativeError: " + std::to_string(e.native_error) + ")");
  }
}

}  // namespace kestrel
