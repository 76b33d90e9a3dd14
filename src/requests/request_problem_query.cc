/*
 * Searches for tickets and writes each one found as a series of response entries. It opens its own
 * session through _ZEMAutoConnect, which takes no user id or password, and passes the handle with
 * the request's search values to _ZEMProblemList. The columns that come back are matched by name
 * against a fixed table, so their order in the record set affects only the order of the entries.
 */
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "platform/ascii_text.h"
#include "requests/application_server_session.h"
#include "requests/request_handlers.h"
#include "run/request_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

struct ColumnMapping {
  std::string_view column;
  std::string_view response_name;
};

// A column missing from this table is left out of the response. The texts are literals, so views
// of them stay valid for the whole run.
constexpr std::array<ColumnMapping, 12> kTicketColumns{{
    {"ProblemID", "REQUEST_PROBLEM_ID"},
    {"User", "REQUEST_USER_ID"},
    {"System", "REQUEST_SYSTEM"},
    {"Component", "REQUEST_COMPONENT"},
    {"Item", "REQUEST_ITEM"},
    {"Module", "REQUEST_MODULE"},
    {"ProblemType", "REQUEST_PROBLEM_TYPE"},
    {"Severity", "REQUEST_SEVERITY"},
    {"DateEntered", "REQUEST_DATE_CREATED"},
    {"DateUpdated", "REQUEST_DATE_UPDATED"},
    {"Description", "REQUEST_DESCRIPTION"},
    {"ProblemCode", "REQUEST_PROBLEM_CODE"},
}};

// The response NAME for a column name (trimmed, exact case), or empty.
std::string_view ResponseNameFor(std::string_view column_name) {
  const std::string_view trimmed = Trim(column_name);
  for (const ColumnMapping& m : kTicketColumns) {
    if (m.column == trimmed) return m.response_name;
  }
  // The empty view marks a column to skip; no entry in the table has an empty response name.
  return {};
}

}  // namespace

void RequestProblemQuery(RunState& state) {
  RunTrapped(state, "RequestProblemQuery", [&] {
    db::StoredProcedureCall connect(*state.DbConnection, "_ZEMAutoConnect");
    connect.AddObjectInputs(state.ObjectCid, state.ObjectId);
    connect.AddIntegerOutput();
    connect.AddIntegerOutput();
    connect.Execute();
    // Kept in the run state because DisConnectFromZEMServer takes the handle from there.
    state.ApiHandle = db::OutputToInteger32(connect.Output("out1"));
    const int32_t connect_error = db::OutputToInteger32(connect.Output("out2"));
    // Only -1 stops the query; a handle of 0 still goes on to the search.
    if (StopsTicketQuery(state.ApiHandle)) {
      AnswerRefusedSession(state, connect_error);
      return;
    }

    const std::string problem_id = GetValueFromPair(state, "REQUEST_PROBLEM_ID");
    const std::string system = GetValueFromPair(state, "REQUEST_SYSTEM");
    const std::string component = GetValueFromPair(state, "REQUEST_COMPONENT");
    const std::string item = GetValueFromPair(state, "REQUEST_ITEM");
    const std::string module = GetValueFromPair(state, "REQUEST_MODULE");
    const std::string problem_code = GetValueFromPair(state, "REQUEST_PROBLEM_CODE");

    db::StoredProcedureCall search(*state.DbConnection, "_ZEMProblemList");
    search.AddObjectInputs(state.ObjectCid, state.ObjectId);
    search.AddIntegerInput(state.ApiHandle);
    search.AddTextInput(20, problem_id);
    search.AddTextInput(100, system);
    search.AddTextInput(100, component);
    search.AddTextInput(100, item);
    search.AddTextInput(100, module);
    search.AddTextInput(100, problem_code);
    db::RecordSet tickets = search.Execute();

    // Finding no ticket is not an error: the return code is "0" here as well.
    if (tickets.Eof()) {
      AppendToOutputData(state, "REQUEST_RETURN_CODE", "0");
      AppendToOutputData(state, "REQUEST_ERROR_MSG_CODE", "No Ticket(s) found.");
      return;
    }
    AppendToOutputData(state, "REQUEST_RETURN_CODE", "0");
    AppendToOutputData(state, "REQUEST_ERROR_MSG", "Problem Query completed without error.");

    // The columns are the same for every row: map their names once.
    std::vector<std::string_view> response_names(static_cast<size_t>(tickets.FieldCount()));
    // For columns "User" and "Queue" this gives "REQUEST_USER_ID" and an empty view, so the row
    // loop writes the first and skips the second.
    for (size_t i = 0; i < response_names.size(); ++i) {
      response_names[i] = ResponseNameFor(tickets.FieldName(static_cast<int>(i)));
    }
    std::string formatted;  // reused for every number and date
    // Tickets follow one another with no entry between them.
    for (; !tickets.Eof(); tickets.MoveNext()) {
      for (size_t i = 0; i < response_names.size(); ++i) {
        if (response_names[i].empty()) continue;
        AppendToOutputData(state, response_names[i],
                           db::ColumnText(tickets.Field(static_cast<int16_t>(i)), formatted));
      }
    }
  });
}

}  // namespace kestrel
