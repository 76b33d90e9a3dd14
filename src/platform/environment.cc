/*
 * Reads environment variables as owned strings, either whole or split into a path list.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace kestrel {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> EnvironmentPathList(const char* name) {
  std::vector<std::string> entries;
  const std::string list = EnvironmentText(name);
  // An empty list makes one pass that adds nothing; otherwise `start` passes the size once the
  // last entry is taken.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(kPathListSeparator, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace kestrel
