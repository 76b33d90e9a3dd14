#pragma once

#include <string>

namespace kestrel::db::sandbox {

// Whether SQLite can be used: empty when it can, else why not, in the
// system's words.
//
// Built on the system's SQLite, the programs do not link the library: it is
// loaded when the first desk is opened, so that a run against a SQL Server
// (which never opens a desk) does not pay for loading it, about 1 ms of every
// run. Built from SQLite's own sources, SQLite is part of the program and is
// always there. Every use of SQLite starts with opening a desk, which asks
// this first.
std::string SqliteLibraryProblem();

}  // namespace kestrel::db::sandbox
