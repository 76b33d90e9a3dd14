/*
 * Turns diagnostic records into the numbers and exceptions callers see. HresultFor reduces a
 * SQLSTATE and a native number to one HRESULT, and DatabaseFailure carries a whole list of records
 * with the first one's description as its text.
 */
#include "db/db_error.h"

#include "platform/run_error.h"

namespace kestrel::db {

void ThrowObjectClosed() {
  throw RunError(kHresultClosedConnection, "Operation is not allowed when the object is closed.");
}

void ThrowItemNotFound() {
  throw RunError(kHresultItemNotFound,
                 "Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal.");
}

int32_t HresultFor(const std::string& sql_state, int32_t native_error, bool from_server) {
  // The order of the tests decides: 18456 from the server is a login failure whatever its
  // SQLSTATE, and 08S01 gives kHresultFail even with a positive native number.
  if ((from_server && native_error == kServerLoginFailed) || sql_state == "28000")
    return kHresultLoginFailed;
  if (sql_state == "HYT00") return kHresultTimeout;
  if (sql_state == "22001") return kHresultTruncation;
  if (sql_state.rfind("08", 0) == 0) return kHresultFail;
  if (from_server && native_error > 0) return kHresultServerError;
  return kHresultFail;
}

DbError OwnError(int32_t number, std::string description, std::string sql_state) {
  return DbError{number, std::move(description), kOwnSource, std::move(sql_state), 0};
}

// The base class is initialised before records_, so the description is read before the vector is
// moved from.
DatabaseFailure::DatabaseFailure(std::vector<DbError> records)
    : std::runtime_error(records.empty() ? std::string("database failure")
                                         : records.front().description),
      records_(std::move(records)) {}

bool HasRecord(const std::vector<DbError>& records, std::string_view sql_state,
               int32_t native_error) {
  for (const DbError& record : records) {
    if ((!sql_state.empty() && record.sql_state == sql_state) ||
        (native_error != 0 && record.native_error == native_error))
      return true;
  }
  return false;
}

}  // namespace kestrel::db
