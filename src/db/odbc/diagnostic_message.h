#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/db_error.h"

namespace kestrel::db::odbc {

// A diagnostic message split into the bracketed component prefixes the
// driver manager and driver put in front of it ("[unixODBC][FreeTDS]
// [SQL Server]") and the message proper.
struct SplitMessage {
  std::string source;        // the prefixes as they stand, e.g. "[FreeTDS][SQL Server]"
  std::string description;   // the rest
  bool from_server = false;  // the prefixes name the data source ("[SQL Server]")
};

// Splits off the leading bracketed components. Splitting stops after the
// component that names the data source, so a server message that itself
// starts with brackets keeps them.
SplitMessage SplitComponentPrefixes(std::string_view message);

// True for a native number FreeTDS gives its own messages: those of its
// network library, 2400 to 2404 (character conversion, e.g. 2402: text the
// server's code page cannot hold) and 20000 to 20999 (e.g. 20017: the server
// hung up). Its ODBC layer's own messages carry 0. FreeTDS puts
// "[SQL Server]" in front of all of them, and its server-name field is no
// guide either (it keeps the first one read on a connection for every later
// record), so the number is what tells them from the server's messages.
// SQL Server's own messages in those ranges (replication, 20000 up) do not
// come from a service-desk procedure.
bool IsDriversOwnNumber(int32_t native_error);

// One entry of the error collection for one diagnostic record. A record is
// the server's when it names the data source and its number is not one of the
// driver's own (see IsDriversOwnNumber); every other failure is the driver's.
DbError ToDbError(std::string_view sql_state, int32_t native_error, std::string_view message);

}  // namespace kestrel::db::odbc
