#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/driver_manager.h"
#include "db/odbc/odbc_backend.h"
#include "platform/text_encoding.h"

namespace kestrel {

struct RunState;

// What "Kestrelbatch --check" needs beyond the run state's services.
struct SelfCheckSetup {
  // The character type start-up left in force.
  TextEncoding encoding;
  // Asks the ODBC driver manager about a driver name.
  db::DriverInspector inspect_driver;
  // The desk file a "sandbox:PATH" server setting names.
  std::function<std::string(const std::string& server)> sandbox_desk_path;
  // The usual cause of a refused ODBC log-in, from its records (see
  // db::odbc::OdbcLoginHint); unset: no hint is given.
  std::function<std::string(const std::vector<db::DbError>&, const db::odbc::LoginHintContext&)>
      odbc_login_hint = {};
};

// Tests, step by step and in plain words on `out`, what a request run of
// this installation needs: the login settings (the password only as set or
// not and its length), the program directory and its log, the text encoding,
// and the database a run would use, through the run's own back-end opener
// (the driver manager's registration, then a real log-in with the run's
// connection string and timeouts, every diagnostic record shown). It calls
// no service-desk procedure and writes no response and no log line.
// Returns 0 when a request could run, 1 when not.
int RunSelfCheck(RunState& state, const SelfCheckSetup& setup, std::ostream& out);

}  // namespace kestrel
