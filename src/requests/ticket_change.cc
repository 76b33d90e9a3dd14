// Ticket update and ticket close: one change with two faces.
#include <string>
#include <string_view>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "requests/application_server_session.h"
#include "requests/request_handlers.h"
#include "requests/ticket_fields.h"
#include "run/request_file.h"
#include "run/response_data.h"
#include "run/response_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

// Ticket update and ticket close differ only in their procedure, the
// solution text that close passes last, and their messages.
struct TicketChange {
  std::string_view routine;    // the handler's name, the source of its errors
  std::string_view procedure;  // "_ZEMUpdateRequest" or "_ZEMCloseRequest"
  bool passes_solution;        // close passes REQUEST_PROBLEM_SOLUTION last
  std::string_view success_message;
  std::string_view failure_message;
};

// Logs in to the application server and, with a live session, runs the change:
// the leading inputs, the ticket id, the nine ticket fields (32-bit severity)
// and, for close, the solution; answers by the procedure's status. Writes no
// log line of its own; every trapped error is answered in the response.
void RunTicketChange(RunState& state, const TicketChange& change) {
  RunTrapped(state, change.routine, [&] {
    state.ApiHandle = ConnectToZEMServer(state);
    if (!AllowsTicketChange(state.ApiHandle)) return;

    const std::string problem_id = GetValueFromPair(state, "REQUEST_PROBLEM_ID");
    const TicketFields fields = ReadTicketFields(state);
    const std::string solution = change.passes_solution
                                     ? GetValueFromPair(state, "REQUEST_PROBLEM_SOLUTION")
                                     : std::string();

    if (!AnswerCanTakeItsPlace(state, change.routine)) return;
    db::StoredProcedureCall call(*state.DbConnection, std::string(change.procedure));
    AddLeadingInputs(call, state, state.ApiHandle);
    call.AddTextInput(20, problem_id);
    AddTicketFieldInputs(call, fields, SeverityWidth::k32Bit);
    if (change.passes_solution) call.AddTextInput(100, solution);
    call.AddIntegerOutput();
    call.Execute();

    const int32_t status = db::OutputToInteger32(call.Output("out1"));
    if (status == 0) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", "0");
      AppendToOutputData(state, "REQUEST_ERROR_MSG", change.success_message);
      AppendToOutputData(state, "REQUEST_PROBLEM_ID", problem_id);
    } else {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", std::to_string(status));
      AppendToOutputData(state, "REQUEST_ERROR_MSG", change.failure_message);
    }
  });
}

}  // namespace

void RequestProblemUpdate(RunState& state) {
  RunTicketChange(state, TicketChange{"RequestProblemUpdate", "_ZEMUpdateRequest", false,
                                      "Problem Ticked Updated.", "RequestProblemUpdate failed."});
}

void RequestProblemClose(RunState& state) {
  RunTicketChange(state, TicketChange{"RequestProblemClose", "_ZEMCloseRequest", true,
                                      "Problem Ticked Closed.", "RequestProblemClose failed."});
}

}  // namespace kestrel
