/*
 * Answers two read-only lookups, each with one result set. The table at the end ties a procedure
 * name to its parameters and its function; the functions fetch arguments by those names, so both
 * must agree. @in1 and @in2 are declared for callers, but neither function reads them.
 */
#include "db/sandbox/enumeration_procedures.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

namespace {

std::vector<ResultSet> GetEnumerations(DeskFile& desk, ProcedureCall& call) {
  Statement values(desk,
                   "SELECT enumeration AS Enumeration, value AS Value, description AS Description "
                   "FROM enumerations ORDER BY enumeration, sort_order, value");
  // Rows are read before the status is set, so a read that throws reports no 0.
  std::vector<ResultSet> sets = OneResultSet(ReadResultSet(values));
  call.SetOutput("@out1", int64_t{0});
  return sets;
}

std::vector<ResultSet> GetNotSupportedValues(DeskFile& desk, ProcedureCall& call) {
  Statement values(desk,
                   "SELECT enumeration AS Enumeration, value AS Value, reason AS Reason "
                   "FROM not_supported_values WHERE enumeration = ?1 ORDER BY value");
  values.Bind(1, call.Text("@in3"));
  return OneResultSet(ReadResultSet(values));
}

}  // namespace

std::vector<ProcedureDefinition> EnumerationProcedures() {
  return {
      {"_ZEMGetEnumerations", {TextIn("@in1", 4), IntIn("@in2"), IntOut("@out1")}, GetEnumerations},
      {"_GetZEMNotSupportedValues",
       {TextIn("@in1", 4), IntIn("@in2"), TextIn("@in3", 50)},
       GetNotSupportedValues},
  };
}

}  // namespace kestrel::db::sandbox
