#pragma once

#include <string>
#include <vector>

#include "db/db_error.h"

namespace kestrel::db::sandbox {

// What the self-check says of a refused log-in to the sandbox desk at `desk`.
struct SandboxLoginHint {
  // The cause, when the records name one that is a problem of its own (the
  // file is no desk); empty otherwise.
  std::string cause;
  // What to do about it, in one line; empty when no usual cause fits.
  std::string hint;
};

// Told from the records the back end raised (see sql_server_errors.h): 4060
// for a file that is no desk, 18456 for a login the desk does not know.
SandboxLoginHint SandboxLoginHintFor(const std::vector<DbError>& records, const std::string& desk);

}  // namespace kestrel::db::sandbox
