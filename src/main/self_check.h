#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/driver_manager.h"
#include "db/odbc/odbc_backend.h"
#include "db/sandbox/login_hint.h"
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
  // Looks the server's host name up before the log-in, within the log-in's
  // time (see db::odbc::FindStalledNameLookup); unset: no lookup is made.
  std::function<std::optional<db::odbc::StalledLookup>(const std::string& server)>
      odbc_name_lookup = {};
  // The login hint for a sandbox desk (see db::sandbox::SandboxLoginHintFor).
  std::function<db::sandbox::SandboxLoginHint(const std::vector<db::DbError>&,
                                              const std::string& desk)>
      sandbox_login_hint = {};
  // Request folders to look into (the account may create and rename files
  // there; who else may write them; free space); none when empty.
  std::vector<std::string> request_folders = {};
};

// What the check found, for the probe's verdict.
struct SelfCheckVerdict {
  int failures = 0;  // each cause counted once
  int warnings = 0;
  std::string first_failure;  // the first failure's line; empty when none
};

// Tests, step by step and in plain words on `out`, what a request run of
// this installation needs: the login settings (the password only as set or
// not and its length; the example's placeholder named), the program
// directory, the log and journal (can a line be appended; the free space
// where they live), the text encoding, the request folders it is told of,
// and the database a run would use, through the run's own back-end opener
// and connection string (the driver manager's registration, then a real
// log-in with the run's timeouts, every diagnostic record shown). A failure
// that follows from a cause already counted is shown, not counted again. It
// calls no service-desk procedure and writes no response, no log line and no
// journal record.
SelfCheckVerdict CheckInstallation(RunState& state, const SelfCheckSetup& setup, std::ostream& out);

// "Kestrelbatch --check": CheckInstallation between a title and a last line
// that says whether a request could run. Returns 0 when one could, 1 when not.
int RunSelfCheck(RunState& state, const SelfCheckSetup& setup, std::ostream& out);

}  // namespace kestrel
