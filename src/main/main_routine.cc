/*
 * Carries one request from the command line to its response file, with all steps sharing the
 * RunState. Main resets that state, takes the name and directory, then runs settings, connection,
 * input, checks and dispatch in that order, each relying on what the earlier ones left in the
 * state. Errors raised in the reset or in reading the command line are caught here, added to the
 * output data and end the run.
 */
#include "main/main_routine.h"

#include <string>
#include <vector>

#include "dispatch/process_input.h"
#include "dispatch/required_values.h"
#include "files/request_lines.h"
#include "main/command_line.h"
#include "requests/application_server_session.h"
#include "run/database_connection.h"
#include "run/log_file.h"
#include "run/login_settings.h"
#include "run/request_file.h"
#include "run/response_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

// Takes RequestName and WorkDirectory from the command line. Throws when the
// command line does not name both.
void TakeRequestFromCommandLine(RunState& state) {
  const std::vector<std::string> tokens = CommandLineTokens(state.services.program.arguments);
  // Tokens after the second are ignored; fewer than two cannot name a request.
  if (tokens.size() < 2) throw RunError(kSubscriptOutOfRange);
  state.RequestName = tokens[0];
  state.WorkDirectory = tokens[1];
  if (state.WorkDirectory.empty()) throw RunError(kInvalidProcedureCall);
  const char separator = state.services.program.separator;
  // Ends the directory with a separator exactly when it lacks one, so with '/' both "/srv/in" and
  // "/srv/in/" become "/srv/in/".
  if (state.WorkDirectory.back() != separator) state.WorkDirectory += separator;
}

}  // namespace

void Main(RunState& state) {
  auto trapped_by_main = [&](const RunError& error) {
    AppendErrorToOutputData(state, error, "Main");
  };

  const bool reset = CatchRunError(
      [&] {
        state.RequestMethod.clear();
        state.RequestType.clear();
        state.WorkDirectory.clear();
        state.ObjectCid.clear();
        state.ObjectId.clear();
        state.RequestName.clear();
        state.ApiHandle = 0;
        state.DbConnection = std::make_unique<db::Connection>(state.services.open_database);
      },
      trapped_by_main);
  // A failed reset returns before the start is logged, since the later steps need the fresh
  // connection object.
  if (!reset) return;

  WriteToLogFile(state, "Kestrelbatch.exe started.");

  if (!CommandLineIsEmpty(state.services.program.arguments)) {
    // An error of Main's own ends the run at once: no response file is written.
    if (!CatchRunError([&] { TakeRequestFromCommandLine(state); }, trapped_by_main)) return;
    StartResponseFile(state);

    GetFromRegistry(state);
    // A failed connection skips reading and dispatch but not WriteOutputFile, so the caller still
    // gets a response.
    if (ConnectToDatabase(state)) {
      ReadInputFile(state);
      if (CheckRequiredValues(state)) ProcessInput(state);
    }
    WriteOutputFile(state);
  }

  // The session is given back while the database connection object still exists; that object is
  // dropped last.
  if (IsLiveSession(state.ApiHandle)) DisConnectFromZEMServer(state);
  state.DbConnection.reset();
}

}  // namespace kestrel
