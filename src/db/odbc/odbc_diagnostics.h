#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/odbc_handle.h"

namespace kestrel::db::odbc {

// Every diagnostic record the last call on `handle` left, in order, as
// entries of the error collection.
std::vector<DbError> ReadDiagnostics(const OdbcHandle& handle);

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
