/*
 * Looks up the path of the object that ObjectCid and ObjectId in the run state name, so both must
 * be set beforehand. AnswerTextLookup answers under OBJECT_PATH and takes an empty path as a
 * failure.
 */
#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "requests/lookup_answer.h"
#include "requests/request_handlers.h"
#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

void RequestProblemObjectPath(RunState& state) {
  RunTrappedWithAdoReport(state, "RequestProblemObjectPath", [&] {
    WriteToLogFile(state, "RequestProblemObjectPath() called.");
    db::StoredProcedureCall call(*state.DbConnection, "_GetObjectPath");
    call.AddObjectInputs(state.ObjectCid, state.ObjectId);
    call.AddTextOutput(255);
    call.Execute();

    const std::string path = db::OutputToText(call.Output("out1"));
    AnswerTextLookup(state, "_GetObjectPath", "OBJECT_PATH", path);
  });
}

}  // namespace kestrel
