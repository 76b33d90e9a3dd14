#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/program_identity.h"
#include "platform/registry.h"

namespace kestrel {

// The real platform services of the system the program runs on, built once by
// the executable: POSIX or Windows, as the build chose.
struct SystemPlatform {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<FileSystem> files;
  // POSIX: the registry-export file ($KESTRELBATCH_REGISTRY, else beside the
  // executable); Windows: the machine's registry.
  std::unique_ptr<Registry> registry;
  ProgramIdentity program;
};

// Sets the process up for the run (on POSIX: a write past the file-size limit
// fails instead of killing the process) and builds the services for a program
// started with the C runtime's `argc`/`argv`. Never fails: a service that cannot be reached answers with its own errors
// when it is used.
SystemPlatform OpenSystemPlatform(int argc, const char* const* argv);

}  // namespace kestrel
