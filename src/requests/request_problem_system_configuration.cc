/*
 * Reads the configuration entries of one group and writes each as a response entry under its own
 * name. The names therefore come from the database, not from a fixed list as in the ticket query.
 * The object is taken from the run state, the group from the request.
 */
#include <string>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "platform/ascii_text.h"
#include "requests/request_handlers.h"
#include "run/log_file.h"
#include "run/request_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

void RequestProblemSystemConfiguration(RunState& state) {
  RunTrappedWithAdoReport(state, "RequestProblemSystemConfiguration", [&] {
    WriteToLogFile(state, "RequestProblemSystemConfiguration() called.");
    const std::string group_name = GetValueFromPair(state, "REQUEST_CONFIG_GROUPNAME");

    db::StoredProcedureCall call(*state.DbConnection, "_GetSystemConfiguration");
    call.AddObjectInputs(state.ObjectCid, state.ObjectId);
    call.AddTextInput(255, group_name);
    db::RecordSet entries = call.Execute();

    // An empty group is a failure here, with "-30000" and the group name in the message to show
    // what was asked for.
    if (entries.Eof()) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", "-30000");
      AppendToOutputData(
          state, "REQUEST_ERROR_MSG",
          "_GetSystemConfiguration did NOT return any values for GroupName = " + group_name + ".");
      return;
    }
    AppendToOutputData(state, "REQUEST_RETURN_CODE", "0");
    AppendToOutputData(state, "REQUEST_ERROR_MSG",
                       "_GetSystemConfiguration completed without error.");
    for (; !entries.Eof(); entries.MoveNext()) {
      // Third column: the entry's name; fourth: its value. NULL in either fails.
      const std::string name = db::OutputToText(entries.Field(2));
      const std::string value = db::OutputToText(entries.Field(3));
      // Blanks around either text are dropped: " Path " and " C " are answered as "Path" and "C".
      AppendToOutputData(state, Trim(name), Trim(value));
    }
  });
}

}  // namespace kestrel
