#include "db/odbc/result_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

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

// Runs one read of a call's results; a failure after the call outlasted its
// time (the watchdog cut the link) is reported as the timeout it is.
template <typename Body>
std::invoke_result_t<Body> WithinTime(const TimedStep& timing, Body&& body) {
  try {
    return body();
  } catch (const DatabaseFailure&) {
    if (timing.Fired()) ThrowCallTimeout();
    throw;
  }
}

// The rows of the result set the statement is at, fetched one by one.
class StatementRows final : public RowStream {
 public:
  StatementRows(StatementResults& results, const OdbcHandle& statement,
                std::vector<SQLSMALLINT> types)
      : results_(results), statement_(statement), types_(std::move(types)) {}

  bool Next(std::vector<DbValue>& row) override;

 private:
  bool FetchRow(std::vector<DbValue>& row);

  StatementResults& results_;
  const OdbcHandle& statement_;
  std::vector<SQLSMALLINT> types_;
  bool done_ = false;
};

// The results of an executed statement, read as they are asked for. It owns
// the statement and the parameter buffers the driver fills at the end.
class StatementResults final : public Results {
 public:
  StatementResults(std::unique_ptr<OdbcHandle> statement, std::unique_ptr<BoundParameters> bound,
                   std::vector<Parameter>& parameters, bool has_results,
                   std::unique_ptr<TimedStep> timing)
      : bound_(std::move(bound)),
        statement_(std::move(statement)),
        parameters_(parameters),
        timing_(std::move(timing)) {
    Timed([&] {
      if (has_results) {
        SkipToResultSet();
      } else {
        End();
      }
    });
  }

  // Freeing a statement with results left makes the driver cancel them and
  // wait for the server: still part of the call's time.
  ~StatementResults() override {
    statement_.reset();
    timing_->Stop();
  }

  std::optional<ResultSet> NextResultSet() override {
    return Timed([&]() -> std::optional<ResultSet> {
      if (position_ == Position::kReading) LeaveResultSet();  // the unread rows are skipped
      if (position_ == Position::kEnd) return std::nullopt;
      position_ = Position::kReading;
      ResultSet set;
      std::vector<SQLSMALLINT> types;
      DescribeColumns(*statement_, column_count_, set.column_names, types);
      set.rows = std::make_unique<StatementRows>(*this, *statement_, std::move(types));
      return set;
    });
  }

  // Runs one read of the results within the call's time.
  template <typename Body>
  std::invoke_result_t<Body> Timed(Body&& body) {
    return WithinTime(*timing_, std::forward<Body>(body));
  }

  // Moves past the result set being read: to the next one with columns or to
  // the end. An error the server sent after the rows is reported here.
  void LeaveResultSet() {
    position_ = Position::kEnd;  // until known otherwise: nothing is read after a failure
    const SQLRETURN result = SQLMoreResults(statement_->get());
    if (result == SQL_NO_DATA) {
      End();
      return;
    }
    Require(result, *statement_, "Moving to the next result");
    SkipToResultSet();
  }

 private:
  enum class Position { kAtResultSet, kReading, kEnd };

  // From the result the statement is at, skips results without columns (row
  // counts) up to a result set or the end.
  void SkipToResultSet() {
    for (;;) {
      SQLSMALLINT column_count = 0;
      Require(SQLNumResultCols(statement_->get(), &column_count), *statement_, "Reading a result");
      if (column_count > 0) {
        column_count_ = column_count;
        position_ = Position::kAtResultSet;
        return;
      }
      const SQLRETURN result = SQLMoreResults(statement_->get());
      if (result == SQL_NO_DATA) break;
      Require(result, *statement_, "Moving to the next result");
    }
    End();
  }

  // Past the last result the driver has filled the outputs, and the call
  // is over: its time no longer runs.
  void End() {
    position_ = Position::kEnd;
    bound_->StoreOutputs(parameters_);
    timing_->Stop();
  }

  // Declared before the statement: the driver may write into the buffers
  // until the statement is freed.
  std::unique_ptr<BoundParameters> bound_;
  std::unique_ptr<OdbcHandle> statement_;
  std::vector<Parameter>& parameters_;
  Position position_ = Position::kEnd;
  SQLSMALLINT column_count_ = 0;
  std::unique_ptr<TimedStep> timing_;  // the call's time, until its end
};

bool StatementRows::Next(std::vector<DbValue>& row) {
  if (done_) return false;
  return results_.Timed([&] { return FetchRow(row); });
}

bool StatementRows::FetchRow(std::vector<DbValue>& row) {
  const SQLRETURN result = SQLFetch(statement_.get());
  if (result == SQL_NO_DATA) {
    done_ = true;
    results_.LeaveResultSet();  // the end is confirmed before it is reported
    return false;
  }
  if (!SQL_SUCCEEDED(result)) {
    done_ = true;
    ThrowDiagnostics(statement_, "Fetching a row");
  }
  row.resize(types_.size());
  for (SQLUSMALLINT column = 1; column <= types_.size(); ++column) {
    row[column - 1] = ReadColumn(statement_, column, types_[column - 1]);
  }
  return true;
}

}  // namespace

std::unique_ptr<Results> ReadResults(std::unique_ptr<OdbcHandle> statement,
                                     std::unique_ptr<BoundParameters> bound,
                                     std::vector<Parameter>& parameters, bool has_results,
                                     std::unique_ptr<TimedStep> timing) {
  return std::make_unique<StatementResults>(std::move(statement), std::move(bound), parameters,
                                            has_results, std::move(timing));
}

}  // namespace kestrel::db::odbc
