#include "db/odbc/result_reader.h"

#include <memory>
#include <optional>
#include <string>

#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostics.h"
#include "platform/utf16.h"

namespace kestrel::db::odbc {

namespace {

// SQL Server's own time type, as some drivers report it.
constexpr SQLSMALLINT kSqlServerTime2 = -154;

enum class ColumnKind { kInteger, kFloating, kNarrowText, kWideText, kTimestamp, kDate, kTime };

ColumnKind KindOf(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ColumnKind::kInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ColumnKind::kFloating;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return ColumnKind::kWideText;
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
      return ColumnKind::kTimestamp;
    case SQL_TYPE_DATE:
      return ColumnKind::kDate;
    case SQL_TYPE_TIME:
    case kSqlServerTime2:
      return ColumnKind::kTime;
    default:
      return ColumnKind::kNarrowText;
  }
}

// Reads one fixed-size value; false when it is NULL.
template <typename T>
bool ReadFixed(const OdbcHandle& statement, SQLUSMALLINT column, SQLSMALLINT c_type, T& value) {
  SQLLEN indicator = 0;
  Require(SQLGetData(statement.get(), column, c_type, &value, sizeof value, &indicator), statement,
          "Reading a column");
  return indicator != SQL_NULL_DATA;
}

// Reads character data in pieces until the driver has delivered all of it.
// `Unit` is SQLCHAR or SQLWCHAR; returns false when the value is NULL.
template <typename Unit>
bool ReadLong(const OdbcHandle& statement, SQLUSMALLINT column, SQLSMALLINT c_type,
              std::basic_string<Unit>& text) {
  Unit chunk[2048];
  constexpr size_t kRoom = sizeof chunk / sizeof(Unit) - 1;  // one unit for the terminator
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN result =
        SQLGetData(statement.get(), column, c_type, chunk, sizeof chunk, &indicator);
    if (result == SQL_NO_DATA) return true;
    Require(result, statement, "Reading a column");
    if (indicator == SQL_NULL_DATA) return false;
    const bool more =
        indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / sizeof(Unit) > kRoom;
    text.append(chunk, more ? kRoom : static_cast<size_t>(indicator) / sizeof(Unit));
    if (!more) return true;
  }
}

DbValue ReadColumn(const OdbcHandle& statement, SQLUSMALLINT column, SQLSMALLINT sql_type) {
  switch (KindOf(sql_type)) {
    case ColumnKind::kInteger: {
      SQLBIGINT value = 0;
      if (!ReadFixed(statement, column, SQL_C_SBIGINT, value)) return DbNull{};
      return int64_t{value};
    }
    case ColumnKind::kFloating: {
      SQLDOUBLE value = 0;
      if (!ReadFixed(statement, column, SQL_C_DOUBLE, value)) return DbNull{};
      return double{value};
    }
    case ColumnKind::kTimestamp: {
      SQL_TIMESTAMP_STRUCT value{};
      if (!ReadFixed(statement, column, SQL_C_TYPE_TIMESTAMP, value)) return DbNull{};
      return DateTime{value.year, value.month, value.day, value.hour, value.minute, value.second};
    }
    case ColumnKind::kDate: {
      SQL_DATE_STRUCT value{};
      if (!ReadFixed(statement, column, SQL_C_TYPE_DATE, value)) return DbNull{};
      return DateTime{value.year, value.month, value.day, 0, 0, 0};
    }
    case ColumnKind::kTime: {
      SQL_TIME_STRUCT value{};
      if (!ReadFixed(statement, column, SQL_C_TYPE_TIME, value)) return DbNull{};
      DateTime time;  // a time of day alone sits on the zero date
      time.hour = value.hour;
      time.minute = value.minute;
      time.second = value.second;
      return time;
    }
    case ColumnKind::kWideText: {
      std::basic_string<SQLWCHAR> units;
      if (!ReadLong(statement, column, SQL_C_WCHAR, units)) return DbNull{};
      return Utf16ToUtf8(
          std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()), "?");
    }
    case ColumnKind::kNarrowText: {
      std::basic_string<SQLCHAR> bytes;
      if (!ReadLong(statement, column, SQL_C_CHAR, bytes)) return DbNull{};
      return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return DbNull{};
}

// The names and SQL types of the current result's columns.
void DescribeColumns(const OdbcHandle& statement, SQLSMALLINT column_count,
                     std::vector<std::string>& names, std::vector<SQLSMALLINT>& types) {
  for (SQLUSMALLINT column = 1; column <= column_count; ++column) {
    std::string name(256, '\0');
    SQLSMALLINT name_length = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    auto describe = [&] {
      Require(SQLDescribeCol(statement.get(), column, reinterpret_cast<SQLCHAR*>(name.data()),
                             static_cast<SQLSMALLINT>(name.size()), &name_length, &type, &size,
                             &digits, &nullable),
              statement, "Describing a column");
    };
    describe();
    if (static_cast<size_t>(name_length) >= name.size()) {
      name.assign(static_cast<size_t>(name_length) + 1, '\0');
      describe();
    }
    name.resize(static_cast<size_t>(name_length));
    names.push_back(std::move(name));
    types.push_back(type);
  }
}

class StatementResults;

// Everything the worker's jobs for one call touch. When the worker runs out
// it is given up to the driver for good (see DriverWorker::Run); the back
// end's thread reads it only between jobs.
struct Cursor {
  enum class Position { kAtResultSet, kReading, kEnd };

  // Declared before the statement: the driver may write into the buffers
  // until the statement is freed.
  std::unique_ptr<BoundParameters> bound;
  std::unique_ptr<OdbcHandle> statement;  // freed once the last result is passed
  std::string call;
  Position position = Position::kEnd;
  SQLSMALLINT column_count = 0;
  std::vector<std::string> names;  // of the result set being read
  std::vector<SQLSMALLINT> types;
  std::vector<DbValue> row;  // the row fetched last, until handed over
  bool fetched = false;      // the last fetch found a row
};

// The jobs, each run on the worker within the call's time. A failure throws
// DatabaseFailure with the statement's records, read there too (the driver
// manager may take long gathering them).
namespace jobs {

// Past the last result the driver has filled the outputs and the call is
// over: the statement goes at once.
void End(Cursor& cursor) {
  cursor.position = Cursor::Position::kEnd;
  cursor.statement.reset();
}

// From the result the statement is at, skips results without columns (row
// counts) up to a result set or the end.
void SkipToResultSet(Cursor& cursor) {
  const OdbcHandle& statement = *cursor.statement;
  for (;;) {
    SQLSMALLINT column_count = 0;
    Require(SQLNumResultCols(statement.get(), &column_count), statement, "Reading a result");
    if (column_count > 0) {
      cursor.column_count = column_count;
      cursor.position = Cursor::Position::kAtResultSet;
      return;
    }
    const SQLRETURN result = SQLMoreResults(statement.get());
    if (result == SQL_NO_DATA) break;
    Require(result, statement, "Moving to the next result");
  }
  End(cursor);
}

void Execute(Cursor& cursor) {
  const SQLRETURN result =
      SQLExecDirect(cursor.statement->get(), reinterpret_cast<SQLCHAR*>(cursor.call.data()),
                    static_cast<SQLINTEGER>(cursor.call.size()));
  // SQL_NO_DATA: the call ran and produced no result.
  if (result == SQL_NO_DATA) return End(cursor);
  if (!SQL_SUCCEEDED(result)) ThrowDiagnostics(*cursor.statement, "Executing the procedure");
  SkipToResultSet(cursor);
}

// Moves past the result set being read: to the next one with columns or to
// the end. An error the server sent after the rows is reported here.
void LeaveResultSet(Cursor& cursor) {
  cursor.position =
      Cursor::Position::kEnd;  // until known otherwise: nothing is read after a failure
  const SQLRETURN result = SQLMoreResults(cursor.statement->get());
  if (result == SQL_NO_DATA) return End(cursor);
  Require(result, *cursor.statement, "Moving to the next result");
  SkipToResultSet(cursor);
}

// Moves to the next result set, skipping the unread rows of the one being
// read, and describes its columns.
void NextResultSet(Cursor& cursor) {
  if (cursor.position == Cursor::Position::kReading) LeaveResultSet(cursor);
  if (cursor.position == Cursor::Position::kEnd) return;
  cursor.position = Cursor::Position::kReading;
  cursor.names.clear();
  cursor.types.clear();
  DescribeColumns(*cursor.statement, cursor.column_count, cursor.names, cursor.types);
}

// Fetches the next row of the set being read into cursor.row; at its end the
// end is confirmed (LeaveResultSet) before it is reported.
void Fetch(Cursor& cursor) {
  const OdbcHandle& statement = *cursor.statement;
  cursor.fetched = false;
  const SQLRETURN result = SQLFetch(statement.get());
  if (result == SQL_NO_DATA) return LeaveResultSet(cursor);
  if (!SQL_SUCCEEDED(result)) ThrowDiagnostics(statement, "Fetching a row");
  cursor.row.resize(cursor.types.size());
  for (SQLUSMALLINT column = 1; column <= cursor.types.size(); ++column) {
    cursor.row[column - 1] = ReadColumn(statement, column, cursor.types[column - 1]);
  }
  cursor.fetched = true;
}

// Frees a statement whose results were not all read: the driver cancels
// them and waits for the server.
void Release(Cursor& cursor) { cursor.statement.reset(); }

}  // namespace jobs

// The rows of the result set the statement is at, fetched one by one.
class StatementRows final : public RowStream {
 public:
  explicit StatementRows(StatementResults& results) : results_(results) {}

  bool Next(std::vector<DbValue>& row) override;

 private:
  StatementResults& results_;
  bool done_ = false;
};

// The results of an executed statement, read as they are asked for. Owns
// the call's cursor; the outputs are stored once the last result is passed.
class StatementResults final : public Results {
 public:
  StatementResults(DriverWorker& worker, std::unique_ptr<Cursor> cursor,
                   std::vector<Parameter>& parameters)
      : worker_(worker), cursor_(std::move(cursor)), parameters_(parameters) {}

  // Freeing a statement with results left is still part of the call's time.
  // After the worker ran out, the cursor is the driver's.
  ~StatementResults() override {
    if (!worker_.ran_out() && cursor_->statement) {
      try {
        Run<jobs::Release>();
      } catch (const DatabaseFailure&) {
      }
    }
    if (worker_.ran_out()) static_cast<void>(cursor_.release());
  }

  // Executes the call and moves to its first result.
  void Execute() { Run<jobs::Execute>(); }

  std::optional<ResultSet> NextResultSet() override {
    if (cursor_->position == Cursor::Position::kEnd) return std::nullopt;
    Run<jobs::NextResultSet>();
    if (cursor_->position == Cursor::Position::kEnd) return std::nullopt;
    ResultSet set;
    set.column_names = cursor_->names;
    set.rows = std::make_unique<StatementRows>(*this);
    return set;
  }

  // The next row into `row` (its storage swapped with the cursor's), or false
  // at the set's end.
  bool Fetch(std::vector<DbValue>& row) {
    Run<jobs::Fetch>();
    if (!cursor_->fetched) return false;
    row.swap(cursor_->row);
    return true;
  }

 private:
  // Runs one job on the cursor; once the call is over, stores the outputs.
  template <void (*Job)(Cursor&)>
  void Run() {
    worker_.Run([cursor = cursor_.get()] { Job(*cursor); });
    if (cursor_->position == Cursor::Position::kEnd && !outputs_stored_) {
      outputs_stored_ = true;
      cursor_->bound->StoreOutputs(parameters_);
    }
  }

  DriverWorker& worker_;
  std::unique_ptr<Cursor> cursor_;
  std::vector<Parameter>& parameters_;
  bool outputs_stored_ = false;
};

bool StatementRows::Next(std::vector<DbValue>& row) {
  if (done_) return false;
  try {
    if (results_.Fetch(row)) return true;
  } catch (const DatabaseFailure&) {
    done_ = true;
    throw;
  }
  done_ = true;
  return false;
}

}  // namespace

std::unique_ptr<Results> ExecuteCall(DriverWorker& worker, std::unique_ptr<OdbcHandle> statement,
                                     std::unique_ptr<BoundParameters> bound, std::string call,
                                     std::vector<Parameter>& parameters) {
  auto cursor = std::make_unique<Cursor>();
  cursor->bound = std::move(bound);
  cursor->statement = std::move(statement);
  cursor->call = std::move(call);
  auto results = std::make_unique<StatementResults>(worker, std::move(cursor), parameters);
  results->Execute();
  return results;
}

}  // namespace kestrel::db::odbc
