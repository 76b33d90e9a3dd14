#include "db/odbc/odbc_diagnostics.h"

#include <algorithm>

#include "db/odbc/diagnostic_message.h"
#include "db/odbc/odbc_api.h"

namespace kestrel::db::odbc {

namespace {

// Reads diagnostic record `record` (1-based) into `records`; false when there
// is none.
bool ReadRecord(const OdbcHandle& handle, SQLSMALLINT record, std::vector<DbError>& records) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  std::string message(512, '\0');
  SQLSMALLINT length = 0;
  SQLRETURN result = SQLGetDiagRec(HandleTypeCode(handle), handle.get(), record, state, &native,
                                   reinterpret_cast<SQLCHAR*>(message.data()),
                                   static_cast<SQLSMALLINT>(message.size()), &length);
  if (result == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
    message.assign(static_cast<size_t>(length) + 1, '\0');  // a long message: read it whole
    result = SQLGetDiagRec(HandleTypeCode(handle), handle.get(), record, state, &native,
                           reinterpret_cast<SQLCHAR*>(message.data()),
                           static_cast<SQLSMALLINT>(message.size()), &length);
  }
  if (!SQL_SUCCEEDED(result)) return false;
  message.resize(std::min<size_t>(static_cast<size_t>(length), message.size() - 1));
  records.push_back(ToDbError(reinterpret_cast<const char*>(state), native, message));
  return true;
}

// How many records the last call left, from the header; -1 when the driver
// manager cannot tell.
SQLINTEGER RecordCount(const OdbcHandle& handle) {
  SQLINTEGER count = 0;
  const SQLRETURN result = SQLGetDiagField(HandleTypeCode(handle), handle.get(), 0, SQL_DIAG_NUMBER,
                                           &count, SQL_IS_INTEGER, nullptr);
  return SQL_SUCCEEDED(result) ? count : -1;
}

}  // namespace

std::vector<DbError> ReadDiagnostics(const OdbcHandle& handle) {
  // The driver manager finds a record by walking its list from the first, so
  // reading them all would take time growing with the square of their number.
  const SQLINTEGER count = RecordCount(handle);
  std::vector<DbError> records;
  for (size_t record = 1; record <= kMaxDiagnosticRecords; ++record) {
    if (count >= 0 && record > static_cast<size_t>(count)) break;
    if (!ReadRecord(handle, static_cast<SQLSMALLINT>(record), records)) break;
  }
  std::string left;  // what is left unread, when anything is
  if (count >= 0 && static_cast<size_t>(count) > records.size() && !records.empty()) {
    left = std::to_string(static_cast<size_t>(count) - records.size()) + " more";
  } else if (count < 0 && records.size() == kMaxDiagnosticRecords) {
    std::vector<DbError> next;
    if (ReadRecord(handle, static_cast<SQLSMALLINT>(kMaxDiagnosticRecords + 1), next))
      left = "more";
  }
  if (!left.empty()) {
    records.push_back(
        OwnError(records.front().number, "\xE2\x80\xA6 and " + left, records.front().sql_state));
  }
  return records;
}

void ThrowDiagnostics(const OdbcHandle& handle, std::string_view step) {
  ThrowRecords(ReadDiagnostics(handle), step);
}

void ThrowRecords(std::vector<DbError> records, std::string_view step) {
  if (records.empty()) {
    records.push_back(OwnError(kHresultFail, std::string(step) + " failed.", "HY000"));
  }
  throw DatabaseFailure(std::move(records));
}

void ThrowCallTimeout() {
  throw DatabaseFailure({OwnError(kHresultTimeout, "Timeout expired", "HYT00")});
}

void ThrowLoginTimeout() {
  throw DatabaseFailure({OwnError(kHresultTimeout, "Timeout expired", "HYT00")});
}

void ThrowOwnFailure(std::string description) {
  throw DatabaseFailure({OwnError(kHresultFail, std::move(description), "HY000")});
}

void Require(short result, const OdbcHandle& handle, std::string_view step) {
  if (!SQL_SUCCEEDED(result)) ThrowDiagnostics(handle, step);
}

}  // namespace kestrel::db::odbc
