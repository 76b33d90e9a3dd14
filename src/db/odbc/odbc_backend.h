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
// the server sends:
//  - the log-in ends within login + margin seconds; past that it fails with
//    the driver's record for a login timeout;
//  - each procedure call, from its execution to its last result (every row,
//    the results skipped, the outputs), ends within query + margin seconds;
//    past that the read under way fails with one record: "Timeout expired",
//    SQLSTATE HYT00 (-2147217871).
// A step that runs out leaves the link to the server cut (the driver cannot
// end the step otherwise): later calls on it fail at once with link errors.
// Throws DatabaseFailure carrying the diagnostic records (see
// ReadDiagnostics) when the session cannot be opened.
std::unique_ptr<Backend> OpenOdbcBackendWithTimeouts(const ConnectionString& connection_string,
                                                     const OdbcTimeouts& timeouts);
// With the program's timeouts.
std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string);

}  // namespace kestrel::db::odbc
