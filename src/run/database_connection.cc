#include "run/database_connection.h"

#include "run/log_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

constexpr char kMissingLoginMessage[] = "Some or all database login information is missing.";

}  // namespace

db::ConnectionString ConnectionStringFor(const RunState& state) {
  db::ConnectionString cs;
  cs.uid = state.UserId;
  cs.password = state.Password;
  cs.server = state.ServerName;
  return cs;
}

int ConnectToDatabase(RunState& state) {
  int result = -1;
  WriteToLogFile(state, "ConnectToDatabase() called.");
  WriteToLogFile(state, "UserId := " + state.UserId);
  WriteToLogFile(state, "Password := ");
  WriteToLogFile(state, "Server := " + state.ServerName);

  const bool opened = RunTrapped(state, "ConnectToDatabase", [&] {
    if (state.UserId.empty() || state.ServerName.empty() || state.Password.empty()) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", "50002");
      AppendToOutputData(state, "REQUEST_ERROR_MSG", kMissingLoginMessage);
      WriteToLogFile(state, std::string(kMissingLoginMessage) + "|UserId := " + state.UserId +
                                "|Server Name := " + state.ServerName);
      result = 0;
      return;
    }
    const db::ConnectionString cs = ConnectionStringFor(state);
    WriteToLogFile(state, "ADO Connection String.|UserId := " + state.UserId +
                              "|Server Name := " + state.ServerName);
    state.DbConnection->Open(cs);
    state.record.connection_opened = true;
  });
  return opened ? result : 0;
}

}  // namespace kestrel
