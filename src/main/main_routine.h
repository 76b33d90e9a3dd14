#pragma once

namespace kestrel {

struct RunState;

// The whole life of one run: resets the run state, logs its start, takes the
// request name and directory from the command line, reads the login settings,
// connects, reads and dispatches the request, writes the response file and
// gives back an application-server session still held.
void Main(RunState& state);

}  // namespace kestrel
