/*
 * Defines one read-only procedure by pairing its name and declared inputs with the function that
 * queries the configuration table.
 */
#include "db/sandbox/configuration_procedure.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

namespace {

std::vector<ResultSet> GetSystemConfiguration(DeskFile& desk, ProcedureCall& call) {
  Statement entries(desk,
                    "SELECT group_name AS GroupName, position AS Position, name AS Name, "
                    "value AS Value, description AS Description FROM configuration "
                    "WHERE group_name = ?1 ORDER BY position");
  // Bound rather than pasted into the SQL, so a quote in the group name stays plain data.
  entries.Bind(1, call.Text("@in3"));
  return OneResultSet(ReadResultSet(entries));
}

}  // namespace

ProcedureDefinition ConfigurationProcedure() {
  // The third input must keep the name @in3, under which the function above looks it up.
  return {"_GetSystemConfiguration",
          {TextIn("@in1", 4), IntIn("@in2"), TextIn("@in3", 255)},
          GetSystemConfiguration};
}

}  // namespace kestrel::db::sandbox
