#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// What the platform tells about the running program and how it was started.
struct ProgramIdentity {
  // The executable's file name without directory and extension ("Kestrelbatch").
  std::string program_name;
  // The directory holding the executable, without a trailing separator.
  std::string program_directory;
  // The arguments after the program's own name, as the platform hands them
  // over (on Windows, the C runtime's argument vector).
  std::vector<std::string> arguments;
  // The directory separator of the platform: "/" on POSIX, "\" on Windows.
  char separator = '/';
};

// The identity of the executable at `executable_path` (directories separated
// by `separator`) started with the C runtime's `argv`, with the arguments after
// its name as given. Each platform finds the path its own way and hands it here.
ProgramIdentity IdentifyProgram(std::string_view executable_path, char separator, int argc,
                                const char* const* argv);

// The running process's number, as the system's process lists show it.
int64_t CurrentProcessId();

// `path` as the program opens it: an absolute path as given, a relative one
// taken from the program's directory. With "/" as separator a path is absolute
// when it starts with "/"; with "\" when it names a drive ("C:\...", "C:/...",
// "C:..."), a share ("\\server\share\...") or the current drive's root ("\...",
// "/..."). An empty path stays empty.
std::string PathFromProgramDirectory(const ProgramIdentity& program, std::string_view path);

}  // namespace kestrel
