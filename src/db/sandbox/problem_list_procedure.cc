#include "db/sandbox/problem_list_procedure.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sessions.h"
#include "db/sandbox/sql_server_errors.h"
#include "db/sandbox/sqlite_statement.h"
#include "db/sandbox/statement_rows.h"

namespace kestrel::db::sandbox {

namespace {

constexpr char kListSql[] =
    "SELECT problem_id AS ProblemID, user_id AS User, system AS System, "
    "component AS Component, item AS Item, module AS Module, problem_type AS ProblemType, "
    "severity AS Severity, date_entered AS DateEntered, date_updated AS DateUpdated, "
    "description AS Description, problem_code AS ProblemCode, status AS Status, "
    "solution AS Solution, date_closed AS DateClosed "
    "FROM tickets WHERE (?1 = '' OR problem_id = ?1) "
    "AND (?2 = '' OR system = ?2 COLLATE NOCASE) "
    "AND (?3 = '' OR component = ?3 COLLATE NOCASE) "
    "AND (?4 = '' OR item = ?4 COLLATE NOCASE) "
    "AND (?5 = '' OR module = ?5 COLLATE NOCASE) "
    "AND (?6 = '' OR problem_code = ?6 COLLATE NOCASE) "
    "ORDER BY ticket_no";

std::vector<ResultSet> ProblemList(DeskFile& desk, ProcedureCall& call) {
  const auto handle = call.Integer("@in3");
  if (!IsLiveSession(desk, handle)) {
    ThrowProcedureError("Invalid API handle " + (handle ? std::to_string(*handle) : "NULL") +
                        ": no live session.");
  }
  auto list = std::make_unique<Statement>(desk, kListSql);
  // The search values: problem id, system, component, item, module, problem code.
  list->Bind(1, call.Text("@in4")).Bind(2, call.Text("@in5")).Bind(3, call.Text("@in6"));
  list->Bind(4, call.Text("@in7")).Bind(5, call.Text("@in8")).Bind(6, call.Text("@in9"));
  // Streamed: a search may find every ticket of the desk. DateEntered,
  // DateUpdated and DateClosed are date-times.
  return OneResultSet(StreamResultSet(std::move(list), {8, 9, 14}));
}

}  // namespace

ProcedureDefinition ProblemListProcedure() {
  return {"_ZEMProblemList",
          {TextIn("@in1", 4), IntIn("@in2"), IntIn("@in3"), TextIn("@in4", 20), TextIn("@in5", 100),
           TextIn("@in6", 100), TextIn("@in7", 100), TextIn("@in8", 100), TextIn("@in9", 100)},
          ProblemList};
}

}  // namespace kestrel::db::sandbox
