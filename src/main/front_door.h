#pragma once

#include <string>

#include "platform/program_identity.h"

namespace kestrel {

// The text of "Kestrelbatch --version": the program and the project version.
std::string VersionText();

// The text of "Kestrelbatch --help". Its Files part names where this
// installation keeps the login settings (`settings_file`, or the system's
// registry key when that is empty), the log and the run journal, each with
// the rule that chose it, relative paths made absolute.
std::string UsageText(const ProgramIdentity& program, const std::string& settings_file);

// The one line a person at a terminal sees on standard error when the
// command line names no request (no NAME or no DIRECTORY).
std::string UsageHint();

}  // namespace kestrel
