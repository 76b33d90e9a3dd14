#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "files/request_lines.h"
#include "files/response_lines.h"
#include "run/run_record.h"
#include "run/services.h"

namespace kestrel {

// Everything one run shares between its routines, owned by Main and passed to
// every routine by reference. The variables keep the names the routines know
// them by.
struct RunState {
  explicit RunState(Services s) : services(std::move(s)) {}

  Services services;

  std::string ServerName;
  std::string UserId;
  std::string Password;   // never written to the log or the response
  int32_t ApiHandle = 0;  // > 0: a live application-server session, released at the end
  std::unique_ptr<db::Connection> DbConnection;
  std::string RequestMethod;
  std::string RequestType;
  std::string ObjectCid;
  std::string ObjectId;
  std::string WorkDirectory;  // always ends in the directory separator once set
  std::string RequestName;
  RequestLines InputLines;
  ResponseLines OutputLines;

  // What the journal and standard error are told about this run.
  RunRecord record;

  // How long this run's log lines may still wait for the log's lock.
  LockPatience log_lock_patience;

  const std::string& ProgramName() const { return services.program.program_name; }
  const std::string& ProgramDirectory() const { return services.program.program_directory; }
};

}  // namespace kestrel
