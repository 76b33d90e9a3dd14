#pragma once

#include <memory>
#include <string>

#include "db/backend.h"
#include "db/connection_string.h"
#include "platform/installed_paths.h"

namespace kestrel::db::sandbox {

// Opens the sandbox service desk file that the connection string's server
// names (the router has taken off the "sandbox:" prefix; a relative path is
// taken from the installation's state folder) and logs in with the
// connection string's uid and password, checked against the desk's database
// logins. Throws DatabaseFailure as SQL Server refuses a connection: 4060
// "Cannot open database ..." when the file is missing or is no desk (the file
// is never created here), 18456 "Login failed for user '<uid>'." for a wrong
// login; a desk that is there but cannot be used now (busy, full disk, no
// rights, no file handles) as ThrowDeskUnusableAtLogIn tells it. The back end
// then runs the desk's procedures; see docs/sandbox-desk.md for the desk's
// tables and behaviour.
std::unique_ptr<Backend> OpenSandboxBackend(const ConnectionString& cs,
                                            const InstallationPaths& installation);

}  // namespace kestrel::db::sandbox
