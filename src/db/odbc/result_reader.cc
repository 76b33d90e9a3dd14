#include "db/odbc/result_reader.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "db/odbc/odbc_diagnostics.h"
#include "db/odbc/wide_text.h"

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
      return Utf16ToLocale(std::u16string_view(reinterpret_cast<const char16_t*>(units.data()),
                                               units.size()));
    }
    case ColumnKind::kNarrowText: {
      std::basic_string<SQLCHAR> bytes;
      if (!ReadLong(statement, column, SQL_C_CHAR, bytes)) return DbNull{};
      return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return DbNull{};
}

ResultSet ReadResultSet(const OdbcHandle& statement, SQLSMALLINT column_count) {
  ResultSet set;
  std::vector<SQLSMALLINT> types;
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
    set.column_names.push_back(std::move(name));
    types.push_back(type);
  }

  for (;;) {
    const SQLRETURN result = SQLFetch(statement.get());
    if (result == SQL_NO_DATA) break;
    Require(result, statement, "Fetching a row");
    std::vector<DbValue> row;
    row.reserve(types.size());
    for (SQLUSMALLINT column = 1; column <= column_count; ++column) {
      row.push_back(ReadColumn(statement, column, types[column - 1]));
    }
    set.rows.push_back(std::move(row));
  }
  return set;
}

}  // namespace

std::vector<ResultSet> ReadAllResults(const OdbcHandle& statement) {
  std::vector<ResultSet> sets;
  for (;;) {
    SQLSMALLINT column_count = 0;
    Require(SQLNumResultCols(statement.get(), &column_count), statement, "Reading a result");
    if (column_count > 0) sets.push_back(ReadResultSet(statement, column_count));
    const SQLRETURN result = SQLMoreResults(statement.get());
    if (result == SQL_NO_DATA) break;
    Require(result, statement, "Moving to the next result");
  }
  return sets;
}

}  // namespace kestrel::db::odbc
