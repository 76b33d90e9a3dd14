#pragma once

#include "platform/program_identity.h"

namespace kestrel {

// The running executable's name and directory (from its real path) and the
// arguments after its name joined with single spaces, so an empty argument
// shows as two spaces in a row.
ProgramIdentity CurrentProgram(int argc, const char* const* argv);

}  // namespace kestrel
