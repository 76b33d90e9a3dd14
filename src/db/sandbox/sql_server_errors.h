#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/db_error.h"
#include "db/sandbox/desk_file.h"

namespace kestrel::db::sandbox {

// The desk answers failures as SQL Server and its ODBC driver do: records
// with the server's error number as native error and the SQLSTATE the driver
// reports, numbered through HresultFor. Records the desk's "server" raises
// carry kServerSource; those of the client-side checks carry kDriverSource.
inline constexpr char kDriverSource[] = "[Kestrel Sandbox]";
inline constexpr char kServerSource[] = "[Kestrel Sandbox][SQL Server]";

DbError ServerRecord(int32_t native_error, std::string_view sql_state, std::string message);
DbError DriverRecord(std::string_view sql_state, std::string message);

// Every function below throws DatabaseFailure with the records SQL Server
// (through FreeTDS) gives for that failure.

// Log-in refused: 18456 "Login failed for user '<uid>'." then 08001.
[[noreturn]] void ThrowLoginFailed(const std::string& uid);
// The desk file is missing or is no desk: 4060, 18456, then 08001.
[[noreturn]] void ThrowCannotOpenDatabase(const std::string& database, const std::string& uid);
// The log-in could not use the desk at `database`: a missing file or one that
// is no desk as ThrowCannotOpenDatabase; a desk still busy after the run's
// wait as a login timeout (HYT00 "Login timeout expired"); any other failure
// (full disk, no rights, no file handles) as a general error that names it;
// the record after the first names the cause in plain words, the last is
// 08001.
[[noreturn]] void ThrowDeskUnusableAtLogIn(const std::string& database, const std::string& uid,
                                           const DeskFileError& failure);
// 2812 "Could not find stored procedure 'X'."
[[noreturn]] void ThrowUnknownProcedure(const std::string& procedure);
// 8144 "Procedure or function X has too many arguments specified."
[[noreturn]] void ThrowTooManyArguments(const std::string& procedure);
// 201 "Procedure or function 'X' expects parameter '@p', which was not supplied."
[[noreturn]] void ThrowMissingParameter(const std::string& procedure, const std::string& parameter);
// 8114 "Error converting data type <from> to <to>."
[[noreturn]] void ThrowConversionFailed(std::string_view from_type, std::string_view to_type);
// 8162: an output was asked for a parameter that is not declared OUTPUT.
[[noreturn]] void ThrowNotAnOutputParameter(const std::string& parameter);
// 8152 "String or binary data would be truncated." (SQLSTATE 22001)
[[noreturn]] void ThrowStringTruncated();
// 8115 "Arithmetic overflow error converting expression to data type <t>." (22003)
[[noreturn]] void ThrowArithmeticOverflow(std::string_view to_type);
// 515: NULL into a NOT NULL column.
[[noreturn]] void ThrowNullNotAllowed(const std::string& column, const std::string& table);
// 50000: an error a procedure raises itself (RAISERROR).
[[noreturn]] void ThrowProcedureError(std::string message);
// A failure of the desk file itself during a call: a desk still busy after
// the run's wait reads as a query timeout (HYT00 "Query timeout expired",
// then a record naming the busy desk), anything else as a general error
// (HY000) in the failure's words.
[[noreturn]] void ThrowDeskFailure(const DeskFileError& failure);

}  // namespace kestrel::db::sandbox
