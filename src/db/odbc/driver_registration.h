#pragma once

#include <string>

#include "db/driver_manager.h"

namespace kestrel::db::odbc {

// Asks the ODBC driver manager's installer library where it looks for
// drivers, which drivers are registered, and which library `driver_name`
// loads. Never connects and never changes the manager's configuration.
DriverFacts InspectOdbcDriver(const std::string& driver_name);

// Loads the library the driver manager would load for `driver_name` when it
// first connects with it, and keeps it loaded; nothing when the manager's
// configuration names none or it cannot be loaded (the log-in then reports
// why). A back end calls it before its driver worker's thread starts: the
// driver and the libraries it needs took about 2 ms longer to load into a
// process that already had a second thread (see platform/shared_library.h).
void LoadOdbcDriverLibrary(const std::string& driver_name);

}  // namespace kestrel::db::odbc
