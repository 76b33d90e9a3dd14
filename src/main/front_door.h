#pragma once

#include <string>

namespace kestrel {

// The text of "Kestrelbatch --version": the program and the project version.
std::string VersionText();

// The text of "Kestrelbatch --help". `settings_location` is where this
// installation's login settings are read from (the settings file's path or
// the registry key), `log_path` the log file.
std::string UsageText(const std::string& settings_location, const std::string& log_path);

// The one line a person at a terminal sees on standard error when the
// command line names no request (no NAME or no DIRECTORY).
std::string UsageHint();

}  // namespace kestrel
