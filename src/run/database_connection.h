#pragma once

#include "db/connection_string.h"

namespace kestrel {

struct RunState;

// The connection string for the run's login settings.
db::ConnectionString ConnectionStringFor(const RunState& state);

// Opens DbConnection with the login settings of the run state. Returns true
// when it is open. Returns false after answering "50002" when a
// setting is empty (no attempt is made), or after reporting the failure under
// "ConnectToDatabase". The password never reaches the log or the response,
// and it is wiped from the run state (and from every copy made here) once the
// log-in is over, whatever its outcome.
bool ConnectToDatabase(RunState& state);

}  // namespace kestrel
