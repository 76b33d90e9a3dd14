#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/backend.h"
#include "db/db_value.h"
#include "db/sandbox/desk_file.h"

struct sqlite3_stmt;

namespace kestrel::db::sandbox {

// One prepared statement on a desk file. The SQL text is always fixed in the
// code; every outside value reaches it through Bind, never through the text.
// Failures throw DeskFileError.
class Statement {
 public:
  Statement(DeskFile& desk, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1, as in the SQL text's ?1, ?2, ...
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, std::string_view value);
  Statement& BindNull(int index);

  // Steps once: true while a row is available.
  bool Step();
  // Steps to completion, for statements that return no rows.
  void Run();

  int ColumnCount() const;
  std::string ColumnName(int index) const;
  // Column `index` (0-based) of the current row: integer, floating, text or Null.
  DbValue Value(int index) const;
  // The same into `value`, reusing its text storage.
  void ReadValue(int index, DbValue& value) const;
  bool IsNull(int index) const;
  int64_t Integer(int index) const;
  std::string Text(int index) const;
  // The text of column `index`, valid until the next Step.
  std::string_view TextView(int index) const;

 private:
  DeskFile& desk_;
  sqlite3_stmt* statement_ = nullptr;
};

// The statement's column names.
std::vector<std::string> ColumnNames(const Statement& statement);
// Steps the statement to its end, collecting its rows.
std::vector<std::vector<DbValue>> ReadRows(Statement& statement);
// Steps the statement to its end, collecting its column names and rows: the
// one result set of a procedure that answers with a few rows.
ResultSet ReadResultSet(Statement& statement);

}  // namespace kestrel::db::sandbox
