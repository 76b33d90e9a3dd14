/*
 * Works out the program's folder, name and argument text from the path of the running executable.
 * The kernel's link is asked first, then argv[0] resolved to a real path, then argv[0] as given.
 */
#include "platform/posix/current_program.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace kestrel {

namespace {

std::string ExecutablePath(const char* argv0) {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  if (argv0 != nullptr && ::realpath(argv0, buffer) != nullptr) return buffer;
  return argv0 != nullptr ? argv0 : "Kestrelbatch";
}

}  // namespace

ProgramIdentity CurrentProgram(int argc, const char* const* argv) {
  ProgramIdentity identity;
  identity.separator = '/';
  const std::string path = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  const size_t slash = path.find_last_of('/');
  identity.program_directory = slash == std::string::npos ? "." : path.substr(0, slash);
  if (identity.program_directory.empty()) identity.program_directory = "/";
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes, "a.b.exe" giving "a.b"; a leading dot is kept, so ".tool" stays
  // whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  identity.program_name = name;

  for (int i = 1; i < argc; ++i) {
    if (i > 1) identity.command_line += ' ';
    identity.command_line += argv[i];
  }
  return identity;
}

}  // namespace kestrel
