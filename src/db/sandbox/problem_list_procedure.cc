#include "db/sandbox/problem_list_procedure.h"

#include <array>
#include <string>
#include <string_view>

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sessions.h"
#include "db/sandbox/sql_server_errors.h"
#include "db/sandbox/sqlite_statement.h"
#include "db/sandbox/statement_rows.h"

namespace kestrel::db::sandbox {

namespace {

constexpr std::string_view kListSql =
    "SELECT problem_id AS ProblemID, user_id AS User, system AS System, "
    "component AS Component, item AS Item, module AS Module, problem_type AS ProblemType, "
    "severity AS Severity, date_entered AS DateEntered, date_updated AS DateUpdated, "
    "description AS Description, problem_code AS ProblemCode, status AS Status, "
    "solution AS Solution, date_closed AS DateClosed "
    "FROM tickets WHERE 1";

// The search values, in the order of the procedure's parameters @in4..@in9,
// and the condition each puts on a ticket; an empty value puts none. Only the
// conditions of given values are written into the statement (its text still
// fixed here, every value bound), so a search over every ticket does not test
// five empty conditions on each one.
struct SearchFilter {
  std::string_view parameter;
  std::string_view condition;  // on the value bound as ?N, N its place here + 1
};
constexpr std::array<SearchFilter, 6> kFilters{{
    {"@in4", " AND problem_id = ?1"},
    {"@in5", " AND system = ?2 COLLATE NOCASE"},
    {"@in6", " AND component = ?3 COLLATE NOCASE"},
    {"@in7", " AND item = ?4 COLLATE NOCASE"},
    {"@in8", " AND module = ?5 COLLATE NOCASE"},
    {"@in9", " AND problem_code = ?6 COLLATE NOCASE"},
}};

std::vector<ResultSet> ProblemList(DeskFile& desk, ProcedureCall& call) {
  const auto handle = call.Integer("@in3");
  if (!IsLiveSession(desk, handle)) {
    ThrowProcedureError("Invalid API handle " + (handle ? std::to_string(*handle) : "NULL") +
                        ": no live session.");
  }
  std::array<std::string, kFilters.size()> values;
  std::string sql(kListSql);
  for (size_t i = 0; i < kFilters.size(); ++i) {
    values[i] = call.Text(kFilters[i].parameter);
    if (!values[i].empty()) sql += kFilters[i].condition;
  }
  sql += " ORDER BY ticket_no";
  auto list = std::make_unique<Statement>(desk, sql);
  for (size_t i = 0; i < kFilters.size(); ++i) {
    if (!values[i].empty()) list->Bind(static_cast<int>(i + 1), values[i]);
  }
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
