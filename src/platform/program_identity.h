#pragma once

#include <string>

namespace kestrel {

// What the platform tells about the running program and how it was started.
struct ProgramIdentity {
  // The executable's file name without directory and extension ("Kestrelbatch").
  std::string program_name;
  // The directory holding the executable, without a trailing separator.
  std::string program_directory;
  // The argument text after the program's own name, unaltered.
  std::string command_line;
  // The directory separator of the platform: "/" on POSIX, "\" on Windows.
  char separator = '/';
};

}  // namespace kestrel
