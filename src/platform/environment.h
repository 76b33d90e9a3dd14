#pragma once

#include <string>
#include <vector>

namespace kestrel {

// The variables that steer how the program reports, beside those that name
// installed files (platform/installed_paths.h).
// "outcome": a request run exits 1 when it failed as the journal counts it.
inline constexpr char kExitStatusVariable[] = "KESTRELBATCH_EXIT_STATUS";
// Request folders --check and --probe look into, separated by the platform's
// path-list separator (':' on POSIX, ';' on Windows).
inline constexpr char kCheckFoldersVariable[] = "KESTRELBATCH_CHECK_FOLDERS";

// The value of environment variable `name`; empty when it is not set.
std::string EnvironmentText(const char* name);

// The entries of a path list in environment variable `name`, split at the
// platform's path-list separator, empty ones left out.
std::vector<std::string> EnvironmentPathList(const char* name);

// The path-list separator of the platform.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

}  // namespace kestrel
