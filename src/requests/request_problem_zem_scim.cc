/*
 * Looks up one SCIM item of the request's object with _GetZEMSCIM and has AnswerTextLookup write
 * the answer, where an empty text counts as a failure.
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

void RequestProblemZEMSCIM(RunState& state) {
  RunTrappedWithAdoReport(state, "RequestProblemZEMSCIM", [&] {
    WriteToLogFile(state, "RequestProblemZEMSCIM() called.");
    // Held in locals, so ObjectCid and ObjectId in the run state keep their values, unlike in
    // RequestProblemCustomerID.
    const std::string object_cid = GetValueFromPair(state, "REQUEST_OBJECT_CID");
    const std::string object_id = GetValueFromPair(state, "REQUEST_OBJECT_ID");
    const std::string scim_item = GetValueFromPair(state, "REQUEST_SCIM_ITEM");

    db::StoredProcedureCall call(*state.DbConnection, "_GetZEMSCIM");
    call.AddObjectInputs(object_cid, object_id);
    call.AddTextInput(50, scim_item);
    call.AddTextOutput(50);
    call.Execute();

    // The value stands under the same NAME as an object path.
    const std::string value = db::OutputToText(call.Output("out1"));
    AnswerTextLookup(state, "_GetZEMSCIM", "OBJECT_PATH", value);
  });
}

}  // namespace kestrel
