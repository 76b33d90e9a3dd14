/*
 * Lists the values that _GetZEMNotSupportedValues returns for the object named in the request, one
 * REQUEST_ENUM_VALUE entry per row. No return code is appended, so an empty record set adds
 * nothing to the response.
 */
#include <string>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "requests/request_handlers.h"
#include "run/log_file.h"
#include "run/request_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

void AddZEMNotSupported(RunState& state) {
  RunTrappedWithAdoReport(state, "AddZEMNotSupported", [&] {
    WriteToLogFile(state, "AddZEMNotSupported() called.");
    const std::string object_cid = GetValueFromPair(state, "REQUEST_OBJECT_CID");
    const std::string object_id = GetValueFromPair(state, "REQUEST_OBJECT_ID");

    db::StoredProcedureCall call(*state.DbConnection, "_GetZEMNotSupportedValues");
    call.AddObjectInputs(object_cid, object_id);
    call.AddTextInput(50, "PROBLEM_CODE");
    db::RecordSet values = call.Execute();

    for (; !values.Eof(); values.MoveNext()) {
      // Fields count from 0, so this is the second column: a row holding "X" there gives
      // "PROBLEM_CODE,X".
      AppendToOutputData(state, "REQUEST_ENUM_VALUE",
                         "PROBLEM_CODE," + db::ColumnToText(values.Field(1)));
    }
  });
}

}  // namespace kestrel
