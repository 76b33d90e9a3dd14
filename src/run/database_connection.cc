/*
 * Turns the login settings held in the run state into an open database connection. The settings
 * must have been read into the state beforehand, and the password is wiped at the end, so a
 * further attempt needs them read again.
 */
#include "run/database_connection.h"

#include "platform/memory.h"

#include "run/log_file.h"
#include "run/login_settings.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

db::ConnectionString ConnectionStringFor(const RunState& state) {
  db::ConnectionString cs;
  cs.uid = state.UserId;
  cs.password = state.Password;
  cs.server = state.ServerName;
  return cs;
}

bool ConnectToDatabase(RunState& state) {
  // Kept apart from the trap's result: a missing setting leaves the body by a plain return, which
  // the trap does not see as an error.
  bool settings_complete = true;
  WriteToLogFile(state, "ConnectToDatabase() called.");
  WriteToLogFile(state, "UserId := " + state.UserId);
  WriteToLogFile(state, "Password := ");
  WriteToLogFile(state, "Server := " + state.ServerName);

  const bool opened = RunTrapped(state, "ConnectToDatabase", [&] {
    if (state.UserId.empty() || state.ServerName.empty() || state.Password.empty()) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", kMissingLoginCode);
      AppendToOutputData(state, "REQUEST_ERROR_MSG", kMissingLoginMessage);
      WriteToLogFile(state, std::string(kMissingLoginMessage) + "|UserId := " + state.UserId +
                                "|Server Name := " + state.ServerName);
      settings_complete = false;
      return;
    }
    db::ConnectionString cs = ConnectionStringFor(state);
    WriteToLogFile(state, "ADO Connection String.|UserId := " + state.UserId +
                              "|Server Name := " + state.ServerName);
    // The copy in `cs` is wiped on both ways out; the rethrow then lets the trap report the error.
    try {
      state.DbConnection->Open(cs);
    } catch (...) {
      WipeText(cs.password);
      throw;
    }
    WipeText(cs.password);
    state.record.connection_opened = true;
  });
  // Nothing after the log-in needs the password: it does not stay in memory
  // (where a dump or a stray read could find it).
  WipeText(state.Password);
  return opened && settings_complete;
}

}  // namespace kestrel
