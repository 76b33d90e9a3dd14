#pragma once

#include <string>

namespace kestrel {

// The environment variable that points the run at another registry file.
inline constexpr char kRegistryFileVariable[] = "KESTRELBATCH_REGISTRY";

// Where the machine's registry file is: $KESTRELBATCH_REGISTRY when set and not
// empty, else "<program_directory>/<program_name>.reg".
std::string RegistryFilePath(const std::string& program_directory, const std::string& program_name);

}  // namespace kestrel
