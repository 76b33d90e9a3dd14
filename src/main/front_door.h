#pragma once

#include <string>

#include "platform/installed_paths.h"

namespace kestrel {

// The text of "Kestrelbatch --version": the program and the project version.
std::string VersionText();

// The text of "Kestrelbatch --help". Its Files part names where this
// installation keeps the login settings (a file, or the machine's registry
// key), the log and the run journal, each with the rule that chose it,
// relative paths made absolute.
std::string UsageText(const InstallationPaths& installation);

// The one line a person at a terminal sees on standard error when the
// command line names no request (no NAME or no DIRECTORY).
std::string UsageHint();

}  // namespace kestrel
