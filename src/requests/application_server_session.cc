/*
 * Opens and gives back application-server sessions, both through the _ZEMConnect procedure. The
 * handle travels in the run state's ApiHandle: log-in stores it there, and log-out passes it back.
 */
#include "requests/application_server_session.h"

#include <string>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "run/log_file.h"
#include "run/request_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

const char* ConnectErrorMessage(int32_t connect_error) {
  return connect_error == 32
             ? "Could NOT connect to ZEM Application Server. ZEM Server may not be available."
             : "Unknown ZEM Application Server connect error.";
}

void AnswerRefusedSession(RunState& state, int32_t connect_error) {
  AppendToOutputData(state, "REQUEST_RETURN_CODE", "600");
  AppendToOutputData(state, "REQUEST_ERROR_MSG", ConnectErrorMessage(connect_error));
}

int32_t ConnectToZEMServer(RunState& state) {
  const bool done = RunTrapped(state, "ConnectToZEMServer", [&] {
    WriteToLogFile(state, "ConnectToZEMServer() called.");
    const std::string object_cid = GetValueFromPair(state, "REQUEST_OBJECT_CID");
    const std::string object_id = GetValueFromPair(state, "REQUEST_OBJECT_ID");
    const std::string user_id = GetValueFromPair(state, "REQUEST_USER_ID");
    const std::string password = GetValueFromPair(state, "REQUEST_PASSWORD");

    db::StoredProcedureCall call(*state.DbConnection, "_ZEMConnect");
    call.AddObjectInputs(object_cid, object_id);
    call.AddTextInput(100, user_id);
    call.AddTextInput(100, password);
    call.AddIntegerOutput();
    call.AddIntegerOutput();
    call.Execute();

    // Outputs are named in the order they were added, not counting inputs: out1 is the handle,
    // out2 the connect error.
    state.ApiHandle = db::OutputToInteger32(call.Output("out1"));
    const int32_t connect_error = db::OutputToInteger32(call.Output("out2"));
    WriteToLogFile(state, "ZEM API Handle := " + std::to_string(state.ApiHandle));
    WriteToLogFile(state, "ZEM Connect Error := " + std::to_string(connect_error));
    // Only -1 is answered here; a handle of 0 or -2 goes back to the caller without a response
    // entry.
    if (state.ApiHandle == -1) AnswerRefusedSession(state, connect_error);
  });
  // A trapped error may leave an older handle in ApiHandle. With -1 in its place,
  // StopsTicketCreate stops and AllowsTicketChange refuses.
  if (!done) state.ApiHandle = -1;
  return state.ApiHandle;
}

void DisConnectFromZEMServer(RunState& state) {
  RunTrapped(state, "DisConnectFromZEMServerError", [&] {
    WriteToLogFile(state, "DisConnectFromZEMServer() called.");
    db::StoredProcedureCall call(*state.DbConnection, "_ZEMConnect");
    call.AddObjectInputs(state.ObjectCid, state.ObjectId);
    // The handle stands where log-in passes the user id and password, and no outputs are added.
    // ObjectCid and ObjectId come from the run state, so they must be set by then.
    call.AddIntegerInput(state.ApiHandle);
    call.Execute();
  });
}

}  // namespace kestrel
