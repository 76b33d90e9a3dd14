#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/odbc_handle.h"

namespace kestrel::db::odbc {

// How many diagnostic records of one failure are read and kept: a server
// can send any number, and each one kept becomes a log line.
inline constexpr size_t kMaxDiagnosticRecords = 100;

// The diagnostic records the last call on `handle` left, in order, as
// entries of the error collection: every one up to kMaxDiagnosticRecords.
// When there are more, one more entry follows them, saying how many were
// left unread ("… and N more"), with the first record's number and SQLSTATE
// and this back end as its source. The time taken grows with the records
// kept, never with the records left.
std::vector<DbError> ReadDiagnostics(const OdbcHandle& handle);

// Throws DatabaseFailure for a call that outlasted the query timeout: one
// entry, "Timeout expired" (SQLSTATE HYT00).
[[noreturn]] void ThrowCallTimeout();

// Throws DatabaseFailure for a log-in that outlasted the login timeout, with
// the records the driver gives when its own login timeout ends a log-in.
[[noreturn]] void ThrowLoginTimeout();

// Throws DatabaseFailure with the diagnostics of `handle`; when the driver
// left none, with one record saying which `step` failed.
[[noreturn]] void ThrowDiagnostics(const OdbcHandle& handle, std::string_view step);

// Throws DatabaseFailure with `records` read before; when there are none, as
// ThrowDiagnostics does.
[[noreturn]] void ThrowRecords(std::vector<DbError> records, std::string_view step);

// Throws DatabaseFailure with one record of the back end's own.
[[noreturn]] void ThrowOwnFailure(std::string description);

// Throws (as ThrowDiagnostics) unless `result` is SQL_SUCCESS or
// SQL_SUCCESS_WITH_INFO.
void Require(short result, const OdbcHandle& handle, std::string_view step);

}  // namespace kestrel::db::odbc
