/*
 * Lists the enumeration values that _ZEMGetEnumerations returns for the object in the run state,
 * whose ObjectCid and ObjectId must be set beforehand. The procedure's status is checked before
 * any row is read.
 */
#include <string>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "requests/request_handlers.h"
#include "run/log_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

void RequestProblemEnum(RunState& state) {
  RunTrapped(state, "RequestProblemEnum", [&] {
    WriteToLogFile(state, "RequestProblemEnum() called.");
    db::StoredProcedureCall call(*state.DbConnection, "_ZEMGetEnumerations");
    call.AddObjectInputs(state.ObjectCid, state.ObjectId);
    call.AddIntegerOutput();
    db::RecordSet values = call.Execute();

    const int32_t status = db::OutputToInteger32(call.Output("out1"));
    // A status other than 0 becomes the return code itself, and the rows are left unread.
    if (status != 0) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", std::to_string(status));
      AppendToOutputData(state, "REQUEST_ERROR_MSG", "ZEMGetEnumerations failed.");
      return;
    }
    AppendToOutputData(state, "REQUEST_RETURN_CODE", "0");
    AppendToOutputData(state, "REQUEST_ERROR_MSG", "ZEMGetEnumerations completed without error.");
    for (; !values.Eof(); values.MoveNext()) {
      // First and second column joined by a comma: "Severity" and "2" give "Severity,2".
      AppendToOutputData(
          state, "REQUEST_ENUM_VALUE",
          db::ColumnToText(values.Field(0)) + "," + db::ColumnToText(values.Field(1)));
    }
  });
}

}  // namespace kestrel
