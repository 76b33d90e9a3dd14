#pragma once

#include "db/connection_string.h"

namespace kestrel::db::odbc {

// The facts of the ODBC back end that the run uses and the self-check
// reports, each defined once: the timeouts here, the driver name with the
// connection string that names it.
using db::kDriverName;

// The login timeout set on every connection, in seconds: a log-in ends
// within it (plus kWallClockMarginSeconds) whatever the server does.
inline constexpr int kLoginTimeoutSeconds = 15;

// The query timeout set on every call, in seconds: a stored-procedure call,
// from its execution to its last result, ends within it (plus
// kWallClockMarginSeconds) whatever the server sends.
inline constexpr int kQueryTimeoutSeconds = 30;

// How long past a timeout the back end waits for the driver's own timeout
// before it cuts the link to the server itself. The driver's timeouts only
// count silence; this margin bounds the whole step by the wall clock.
inline constexpr int kWallClockMarginSeconds = 5;

}  // namespace kestrel::db::odbc
