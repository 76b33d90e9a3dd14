/*
 * Looks up one object's customer, path or named item, each by a query on the object's cid and id.
 * BindObject fills ?1 and ?2 in all three, so every query here must keep those two places for the
 * object. Answers leave through @out1; only GetCustomerId also returns a result set.
 */
#include "db/sandbox/object_lookup_procedures.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

namespace {

// Binds the object's cid (@in1) and id (@in2) to ?1 and ?2; a NULL id
// matches nothing.
void BindObject(Statement& statement, const ProcedureCall& call) {
  statement.Bind(1, call.Text("@in1"));
  if (const auto id = call.Integer("@in2")) {
    statement.Bind(2, *id);
  } else {
    statement.BindNull(2);
  }
}

// The first column of the statement's first row; "" when there is no row.
DbValue FirstValueOrEmpty(Statement& statement) {
  // No row means the desk does not know the object or item; a row whose column is NULL takes the
  // other path and stays distinct from the empty text.
  if (!statement.Step()) return std::string();
  return statement.Value(0);
}

std::vector<ResultSet> GetCustomerId(DeskFile& desk, ProcedureCall& call) {
  Statement object(
      desk,
      "SELECT o.object_cid AS ObjectCID, o.object_id AS ObjectID, o.name AS ObjectName, "
      "o.customer_id AS CustomerID, c.name AS CustomerName FROM objects o "
      "LEFT JOIN customers c ON c.customer_id = o.customer_id "
      "WHERE o.object_cid = ?1 AND o.object_id = ?2");
  BindObject(object, call);
  std::vector<std::string> names = ColumnNames(object);
  std::vector<std::vector<DbValue>> rows = ReadRows(object);
  // Index 3 is CustomerID in the SELECT above, so reordering its columns changes this output. The
  // value must be taken before the rows are moved into the result set. The primary key allows at
  // most one row, and the LEFT JOIN keeps it for an object without a customer.
  call.SetOutput("@out1", rows.empty() ? DbValue(std::string()) : rows.front()[3]);
  return OneResultSet(BufferedResultSet(std::move(names), std::move(rows)));
}

std::vector<ResultSet> GetObjectPath(DeskFile& desk, ProcedureCall& call) {
  Statement path(desk, "SELECT object_path FROM objects WHERE object_cid = ?1 AND object_id = ?2");
  BindObject(path, call);
  call.SetOutput("@out1", FirstValueOrEmpty(path));
  return {};
}

std::vector<ResultSet> GetScimItem(DeskFile& desk, ProcedureCall& call) {
  Statement item(desk,
                 "SELECT value FROM scim_items WHERE object_cid = ?1 AND object_id = ?2 "
                 "AND item = ?3");
  BindObject(item, call);
  item.Bind(3, call.Text("@in3"));
  call.SetOutput("@out1", FirstValueOrEmpty(item));
  return {};
}

}  // namespace

std::vector<ProcedureDefinition> ObjectLookupProcedures() {
  return {
      {"_GetCustomerID", {TextIn("@in1", 4), IntIn("@in2"), TextOut("@out1", 255)}, GetCustomerId},
      {"_GetObjectPath", {TextIn("@in1", 4), IntIn("@in2"), TextOut("@out1", 255)}, GetObjectPath},
      {"_GetZEMSCIM",
       {TextIn("@in1", 4), IntIn("@in2"), TextIn("@in3", 50), TextOut("@out1", 50)},
       GetScimItem},
  };
}

}  // namespace kestrel::db::sandbox
