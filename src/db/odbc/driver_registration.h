#pragma once

#include <string>

#include "db/driver_manager.h"

namespace kestrel::db::odbc {

// Asks the ODBC driver manager's installer library where it looks for
// drivers, which drivers are registered, and which library `driver_name`
// loads. Never connects and never changes the manager's configuration.
DriverFacts InspectOdbcDriver(const std::string& driver_name);

}  // namespace kestrel::db::odbc
