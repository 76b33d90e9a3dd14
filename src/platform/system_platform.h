#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/installed_paths.h"
#include "platform/program_identity.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace kestrel {

// The real platform services of the system the program runs on, built once by
// the executable: POSIX or Windows, as the build chose.
struct SystemPlatform {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<FileSystem> files;
  // POSIX: the registry-export file that installation.settings names;
  // Windows: the machine's registry.
  std::unique_ptr<Registry> registry;
  ProgramIdentity program;
  // The installation's own files, located once for the run.
  InstallationPaths installation;
  // The character type the start-up left in force.
  TextEncoding text_encoding;
  // Whether standard error is a terminal (a person watching) rather than a
  // file, a pipe or nothing (a calling program).
  bool standard_error_is_terminal = false;
};

// Sets the process up for the run (hardened as HardenProcess says; UTF-8 text
// whatever the environment; on POSIX a write past the file-size limit fails
// instead of killing the process)
// and builds the services for a program started with the C runtime's
// `argc`/`argv`. Never fails: a service that cannot be reached answers with
// its own errors when it is used.
SystemPlatform OpenSystemPlatform(int argc, const char* const* argv);

}  // namespace kestrel
