#pragma once

#include <memory>
#include <string>

#include "db/backend.h"
#include "db/connection_string.h"
#include "platform/program_identity.h"

namespace kestrel::db::sandbox {

// Opens the sandbox service desk named by a server setting "sandbox:PATH"
// (a relative PATH is taken from the program's directory) and logs in with the
// connection string's uid and password, checked against the desk's database
// logins. Throws DatabaseFailure as SQL Server refuses a connection: 4060
// "Cannot open database ..." when the file is missing or is no desk (the file
// is never created here), 18456 "Login failed for user '<uid>'." for a wrong
// login. The back end then runs the desk's procedures; see
// docs/sandbox-desk.md for the desk's tables and behaviour.
std::unique_ptr<Backend> OpenSandboxBackend(const ConnectionString& cs,
                                            const ProgramIdentity& program);

// The desk file a server setting names: the text after "sandbox:", taken
// from the program's directory when it is relative (PathFromProgramDirectory).
std::string DeskPathFor(const std::string& server, const ProgramIdentity& program);

}  // namespace kestrel::db::sandbox
