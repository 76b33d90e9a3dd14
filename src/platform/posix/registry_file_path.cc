/*
 * Picks the registry file's path from the environment or the program's directory and name, without
 * checking that the file exists.
 */
#include "platform/posix/registry_file_path.h"

#include <cstdlib>

namespace kestrel {

std::string RegistryFilePath(const std::string& program_directory,
                             const std::string& program_name) {
  const char* overridden = std::getenv(kRegistryFileVariable);
  if (overridden != nullptr && *overridden != '\0') return overridden;
  std::string path = program_directory;
  // The directory "/" already ends in the separator, so it gives "/name.reg", not "//name.reg".
  if (path.empty() || path.back() != '/') path += '/';
  return path + program_name + ".reg";
}

}  // namespace kestrel
