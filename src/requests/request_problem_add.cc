/*
 * Creates a ticket: logs in, reads the ticket fields, calls _ZEMCreateRequest and answers with the
 * new ticket's identifier and creation date. Each step can end the request early, so the procedure
 * runs only after the handle and AnswerCanTakeItsPlace have both let it through.
 */
#include <string>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "requests/application_server_session.h"
#include "requests/request_handlers.h"
#include "requests/ticket_fields.h"
#include "run/log_file.h"
#include "run/response_data.h"
#include "run/response_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

void RequestProblemAdd(RunState& state) {
  RunTrappedWithAdoReport(state, "RequestProblemAdd", [&] {
    WriteToLogFile(state, "RequestProblemAdd() called.");
    const int32_t handle = ConnectToZEMServer(state);
    // A handle of 0 passes this test. After a refusal (-1) ConnectToZEMServer has already appended
    // its "600" answer, and the entries below follow it.
    if (StopsTicketCreate(handle)) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", "-30000");
      AppendToOutputData(state, "REQUEST_ERROR_MSG",
                         "RequestProblemAdd could not get ZEM API handle.");
      WriteToLogFile(state, "RequestProblemAdd() could NOT get a valid ZEM API Handle.");
      return;
    }
    WriteToLogFile(state, "Valid ZEM API Handle Returned.");
    const TicketFields fields = ReadTicketFields(state);

    // Asked before the procedure runs, so that a false result ends the request with no ticket
    // created.
    if (!AnswerCanTakeItsPlace(state, "RequestProblemAdd")) return;
    db::StoredProcedureCall call(*state.DbConnection, "_ZEMCreateRequest");
    AddLeadingInputs(call, state, handle);
    AddTicketFieldInputs(call, fields, SeverityWidth::k16Bit);
    call.AddTextOutput(20);   // the new ticket's identifier
    call.AddTextOutput(50);   // its creation date
    call.AddIntegerOutput();  // the procedure's return code
    call.Execute();

    const std::string problem_id = db::OutputToText(call.Output("out1"));
    const std::string date_created = db::OutputToText(call.Output("out2"));
    const int32_t status = db::OutputToInteger32(call.Output("out3"));
    // The identifier decides between success and failure, not the status: without one the answer
    // is "100" and the status is not reported.
    if (problem_id.empty()) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", "100");
      AppendToOutputData(state, "REQUEST_ERROR_MSG", "RequestProblemAdd failed.");
      return;
    }
    // Once there is an identifier, the procedure's status is passed on as it is.
    AppendToOutputData(state, "REQUEST_RETURN_CODE", std::to_string(status));
    AppendToOutputData(state, "REQUEST_ERROR_MSG", "Problem Ticked Created.");
    AppendToOutputData(state, "REQUEST_PROBLEM_ID", problem_id);
    AppendToOutputData(state, "REQUEST_DATE_CREATED", date_created);
  });
}

}  // namespace kestrel
