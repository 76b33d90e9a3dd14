#pragma once

// The ODBC back end's one door: the rest of the program includes this header
// and no other of db/odbc/ (scripts/layer-graph.py holds it to that). Through
// it come opening a session, the driver manager's registration
// (driver_registration.h), the usual cause of a refused log-in
// (login_hints.h) and the back end's facts (odbc_facts.h).
#include <memory>

#include "db/backend.h"
#include "db/connection_string.h"
#include "db/odbc/driver_registration.h"
#include "db/odbc/login_hints.h"
#include "db/odbc/odbc_facts.h"

namespace kestrel::db::odbc {

// The time a back end gives each step, in seconds (odbc_facts.h). The program
// always runs with these values; tests shorten them to prove the bounds.
struct OdbcTimeouts {
  int login = kLoginTimeoutSeconds;
  int query = kQueryTimeoutSeconds;
  int margin = kWallClockMarginSeconds;
};

// Opens the production back end: a session through the ODBC driver manager
// that never lets an unattended run hang. The driver is given the login and
// query timeouts, and each step is also bounded by the wall clock, whatever
// the server or the name service does (DriverWorker runs every driver call
// that may wait on the network, and stops waiting at the step's deadline):
//  - the log-in, with the lookup of the server's name, ends within login +
//    margin seconds; past that it fails with the driver's record for a login
//    timeout;
//  - each procedure call, from its execution to its last result (every row,
//    the results skipped, the outputs, the statement's release), ends within
//    query + margin seconds; past that the read under way fails with one
//    record: "Timeout expired", SQLSTATE HYT00 (-2147217871);
//  - the end of the session waits at most margin seconds.
// A step that runs out is left to the driver with the connection: later
// calls fail at once as a lost link (08S01), and the process must end
// without waiting for it (EndOfProcess, platform/left_running.h).
// Throws DatabaseFailure carrying the diagnostic records (see
// ReadDiagnostics) when the session cannot be opened.
std::unique_ptr<Backend> OpenOdbcBackendWithTimeouts(const ConnectionString& connection_string,
                                                     const OdbcTimeouts& timeouts);
// With the program's timeouts.
std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string);

}  // namespace kestrel::db::odbc
