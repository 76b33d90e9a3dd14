#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kestrel::testing {

// The whole of the file at `path`, byte for byte; empty when it cannot be read.
inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kestrel::testing
