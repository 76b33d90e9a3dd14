#pragma once

#include "db/backend.h"

namespace kestrel::db {

// The prefix of a server setting that selects the sandbox service desk.
inline constexpr char kSandboxServerPrefix[] = "sandbox:";

// An opener that sends a server setting of the form "sandbox:PATH" to the
// sandbox desk and every other one to the production (ODBC) back end.
BackendOpener RouteByServer(BackendOpener production, BackendOpener sandbox);

}  // namespace kestrel::db
