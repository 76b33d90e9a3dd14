#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/db_error.h"

namespace kestrel::db::odbc {

// The source named on failures the back end detects itself.
inline constexpr char kOwnSource[] = "Kestrelbatch";

// A diagnostic message split into the bracketed component prefixes the
// driver manager and driver put in front of it ("[unixODBC][FreeTDS]
// [SQL Server]") and the message proper.
struct SplitMessage {
  std::string source;       // the prefixes as they stand, e.g. "[FreeTDS][SQL Server]"
  std::string description;  // the rest
  bool from_server = false; // the prefixes name the data source ("[SQL Server]")
};

// Splits off the leading bracketed components. Splitting stops after the
// component that names the data source, so a server message that itself
// starts with brackets keeps them.
SplitMessage SplitComponentPrefixes(std::string_view message);

// One entry of the error collection for one diagnostic record. `origin` is
// the record's server name field (SQL_DIAG_SERVER_NAME). FreeTDS puts
// "[SQL Server]" in front of its own messages too, and tells them apart
// there: "OpenClient" for its network layer (e.g. 20017, the server hung
// up), "DRIVER" for the driver itself. Those are not server errors.
DbError ToDbError(std::string_view sql_state, int32_t native_error, std::string_view message,
                  std::string_view origin = {});

// The record for a failure the back end detects itself, before anything is
// sent (sql_state "HY000" unless given).
DbError OwnError(int32_t number, std::string description, std::string sql_state);

}  // namespace kestrel::db::odbc
