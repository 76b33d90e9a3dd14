#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrel::db {

// What the ODBC driver manager tells about one driver name, without
// connecting: the self-check shows it before it tries a connection.
struct DriverFacts {
  // Where the manager reads registered drivers and data sources from
  // (files on POSIX, registry keys on Windows), as "what from where" lines.
  std::vector<std::string> looks_in;
  // Every driver name registered with the manager.
  std::vector<std::string> registered;
  bool driver_registered = false;
  // The registered driver's library, and whether it is there.
  std::string driver_library;
  bool driver_library_exists = false;
};

// Asks the driver manager about `driver_name` ("SQL Server").
using DriverInspector = std::function<DriverFacts(const std::string& driver_name)>;

}  // namespace kestrel::db
