#include "db/odbc/odbc_diagnostics.h"

#include <algorithm>

#include "db/odbc/diagnostic_message.h"
#include "db/odbc/odbc_api.h"

namespace kestrel::db::odbc {

std::vector<DbError> ReadDiagnostics(const OdbcHandle& handle) {
  std::vector<DbError> records;
  for (SQLSMALLINT record = 1;; ++record) {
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
    if (!SQL_SUCCEEDED(result)) break;
    message.resize(std::min<size_t>(static_cast<size_t>(length), message.size() - 1));
    records.push_back(ToDbError(reinterpret_cast<const char*>(state), native, message));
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

void ThrowOwnFailure(std::string description) {
  throw DatabaseFailure({OwnError(kHresultFail, std::move(description), "HY000")});
}

void Require(short result, const OdbcHandle& handle, std::string_view step) {
  if (!SQL_SUCCEEDED(result)) ThrowDiagnostics(handle, step);
}

}  // namespace kestrel::db::odbc
