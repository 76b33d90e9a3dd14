#pragma once

#include <iostream>

#include "db/backend.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/installed_paths.h"
#include "platform/program_identity.h"
#include "platform/registry.h"

namespace kestrel {

// The platform services one run uses. The executable hands in the real ones;
// tests hand in in-memory or scripted ones.
struct Services {
  Clock& clock;
  FileSystem& files;
  Registry& registry;
  ProgramIdentity program;
  // The installation's own files (settings, log, journal, state folder),
  // located once for the run with the rule that chose each.
  InstallationPaths installation;
  db::BackendOpener open_database;
  // Where the run tells the operator what reaches no durable place (the
  // response file could not be written): the process's standard error.
  std::ostream& standard_error = std::cerr;
};

}  // namespace kestrel
