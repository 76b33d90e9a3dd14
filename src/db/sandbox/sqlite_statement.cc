#include "db/sandbox/sqlite_statement.h"

#include <sqlite3.h>

namespace kestrel::db::sandbox {

namespace {

// The text of `value`: the text first, then its length, the length of the
// text as converted.
std::string_view TextOf(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_value_bytes(value)));
}

}  // namespace

Statement::Statement(DeskFile& desk, std::string_view sql) : desk_(desk) {
  if (sqlite3_prepare_v2(desk.handle(), sql.data(), static_cast<int>(sql.size()), &statement_,
                         nullptr) != SQLITE_OK) {
    desk_.Fail();
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int index, int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) desk_.Fail();
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    desk_.Fail();
  }
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) desk_.Fail();
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  desk_.Fail();
}

void Statement::Run() {
  while (Step()) {
  }
}

int Statement::ColumnCount() const { return sqlite3_column_count(statement_); }

std::string Statement::ColumnName(int index) const {
  const char* name = sqlite3_column_name(statement_, index);
  return name ? name : "";
}

DbValue Statement::Value(int index) const {
  DbValue value;
  ReadValue(index, value);
  return value;
}

// Each column is looked up once and read through its value: the column
// accessors each take the connection's lock and check its error state again,
// a cost every column of every row of a long answer pays three times over.
// The value is "unprotected", which only matters to a connection shared
// between threads; a desk connection belongs to the one thread of its run.
void Statement::ReadValue(int index, DbValue& value) const {
  sqlite3_value* column = sqlite3_column_value(statement_, index);
  switch (sqlite3_value_type(column)) {
    case SQLITE_INTEGER:
      value = int64_t{sqlite3_value_int64(column)};
      return;
    case SQLITE_FLOAT:
      value = sqlite3_value_double(column);
      return;
    case SQLITE_NULL:
      value = DbNull{};
      return;
    default: {
      const std::string_view text = TextOf(column);
      if (auto* kept = std::get_if<std::string>(&value)) {
        kept->assign(text);
      } else {
        value.emplace<std::string>(text);
      }
    }
  }
}

bool Statement::IsNull(int index) const {
  return sqlite3_value_type(sqlite3_column_value(statement_, index)) == SQLITE_NULL;
}

int64_t Statement::Integer(int index) const { return sqlite3_column_int64(statement_, index); }

std::string Statement::Text(int index) const { return std::string(TextView(index)); }

std::string_view Statement::TextView(int index) const {
  return TextOf(sqlite3_column_value(statement_, index));
}

std::vector<std::string> ColumnNames(const Statement& statement) {
  std::vector<std::string> names;
  const int columns = statement.ColumnCount();
  for (int i = 0; i < columns; ++i) names.push_back(statement.ColumnName(i));
  return names;
}

std::vector<std::vector<DbValue>> ReadRows(Statement& statement) {
  std::vector<std::vector<DbValue>> rows;
  const int columns = statement.ColumnCount();
  while (statement.Step()) {
    std::vector<DbValue> row(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) statement.ReadValue(i, row[static_cast<size_t>(i)]);
    rows.push_back(std::move(row));
  }
  return rows;
}

ResultSet ReadResultSet(Statement& statement) {
  std::vector<std::string> names = ColumnNames(statement);
  return BufferedResultSet(std::move(names), ReadRows(statement));
}

}  // namespace kestrel::db::sandbox
