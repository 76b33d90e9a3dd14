#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/driver_manager.h"

namespace kestrel::db::odbc {

// What the self-check knows of an ODBC log-in besides its diagnostic records.
struct LoginHintContext {
  std::string driver_name;  // the driver the connection string names ("SQL Server")
  std::string database;     // the database it opens ("Object")
  bool driver_registered = true;
  std::string server;  // the "Server" setting the log-in used
  // The installed script that registers the driver; empty when none is installed.
  std::string registration_script;
};

// Why the driver manager cannot load `driver_name` as it is registered, in
// one line: not registered (naming those that are), or its library missing;
// nullopt when it is registered and its library is there.
std::optional<std::string> DriverRegistrationProblem(const DriverFacts& facts,
                                                     const std::string& driver_name);

// What the driver would make of a "Server" setting written amiss.
struct ServerSettingFindings {
  // A warning: a colon where the driver reads a port only after a comma.
  std::string misread;
  // A failure: "host," or "host\", an empty port or instance name, which the
  // driver would read as the host alone and blame on it.
  std::string incomplete;
};

ServerSettingFindings CheckServerSetting(const std::string& server);

// The usual cause of a refused log-in, told from its records, and what to do
// about it, in one line; empty when no usual cause fits. A database the login
// may not open also fails the login itself (4060, then 18456), so it is looked
// for first; an unknown host name before a port where nothing listens.
std::string OdbcLoginHint(const std::vector<DbError>& records, const LoginHintContext& context);

// A lookup of the server's host name that would hold a log-in: what
// happened, in one line, and what to do about it.
struct StalledLookup {
  std::string finding;
  std::string hint;
};

// Looks up the host of a "Server" setting ("host", "host,port" or
// "host\instance") as the driver's log-in first does, waiting at most
// `patience` (by default the whole time a log-in has, login timeout and
// margin). Names name resolution as the cause when the lookup gave no answer
// in that time, or the name service could not be asked; nullopt when it
// answered (the name found or not: a log-in then reports that itself).
std::optional<StalledLookup> FindStalledNameLookup(const std::string& server,
                                                   std::chrono::milliseconds patience);
std::optional<StalledLookup> FindStalledNameLookup(const std::string& server);

}  // namespace kestrel::db::odbc
