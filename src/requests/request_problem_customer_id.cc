/*
 * Looks up the customer id of the request's object with _GetCustomerID and leaves the answer,
 * under ZEM_CUSTOMER_ID, to AnswerTextLookup.
 */
#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "requests/lookup_answer.h"
#include "requests/request_handlers.h"
#include "run/log_file.h"
#include "run/request_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

void RequestProblemCustomerID(RunState& state) {
  RunTrappedWithAdoReport(state, "RequestProblemCustomerID", [&] {
    WriteToLogFile(state, "RequestProblemCustomerID() called.");
    // Stored in the run state and not in locals: RequestProblemObjectPath, RequestProblemEnum and
    // DisConnectFromZEMServer, among others, take the object from there.
    state.ObjectCid = GetValueFromPair(state, "REQUEST_OBJECT_CID");
    state.ObjectId = GetValueFromPair(state, "REQUEST_OBJECT_ID");

    db::StoredProcedureCall call(*state.DbConnection, "_GetCustomerID");
    call.AddObjectInputs(state.ObjectCid, state.ObjectId);
    call.AddTextOutput(255);
    db::RecordSet records = call.Execute();
    // The procedure returns a record set ahead of its output; step past it.
    records.NextRecordSet();

    const std::string customer_id = db::OutputToText(call.Output("out1"));
    AnswerTextLookup(state, "_GetCustomerID", "ZEM_CUSTOMER_ID", customer_id);
  });
}

}  // namespace kestrel
