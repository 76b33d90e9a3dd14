#pragma once

#include <memory>

#include "db/backend.h"
#include "db/connection_string.h"

namespace kestrel::db::odbc {

// Opens the production back end: a session through the ODBC driver manager,
// with a login timeout of 15 s and a query timeout of 30 s so that an
// unattended run never hangs. Throws DatabaseFailure carrying every
// diagnostic record when the session cannot be opened.
std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string);

}  // namespace kestrel::db::odbc
