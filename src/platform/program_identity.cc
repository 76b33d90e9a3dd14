/*
 * Splits an executable's path into directory and program name, and resolves other paths against
 * that directory. IdentifyProgram also records the separator, which PathFromProgramDirectory later
 * uses to judge what is absolute and to join. All of it is text work: no file is looked up and no
 * ".." is resolved.
 */
#include "platform/program_identity.h"

namespace kestrel {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsAbsolute(std::string_view path, char separator) {
  if (path.empty()) return false;
  if (path.front() == '/') return true;
  if (separator != '\\') return false;
  // Windows also takes "/" as a separator, and a drive letter fixes the drive
  // whatever follows it.
  return path.front() == '\\' || (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':');
}

}  // namespace

ProgramIdentity IdentifyProgram(std::string_view executable_path, char separator, int argc,
                                const char* const* argv) {
  ProgramIdentity identity;
  identity.separator = separator;
  const size_t slash = executable_path.find_last_of(separator);
  if (slash == std::string_view::npos) {
    identity.program_directory = ".";
  } else {
    identity.program_directory = executable_path.substr(0, slash);
    // The executable "/tool" has nothing before its slash; its directory is the root "/", not an
    // empty string.
    if (identity.program_directory.empty()) identity.program_directory = std::string(1, separator);
  }
  std::string_view name =
      slash == std::string_view::npos ? executable_path : executable_path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes: "tool.v2.exe" becomes "tool.v2". A dot at position 0 starts the
  // name, so ".tool" stays whole.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  identity.program_name = name;

  // Starts at 1 to skip the program's own name; with argc 0 or 1 the list stays empty.
  for (int i = 1; i < argc; ++i) identity.arguments.emplace_back(argv[i]);
  return identity;
}

std::string PathFromProgramDirectory(const ProgramIdentity& program, std::string_view path) {
  if (path.empty() || IsAbsolute(path, program.separator) || program.program_directory.empty()) {
    return std::string(path);
  }
  std::string joined = program.program_directory;
  // A root directory such as "/" already ends in the separator; back() is valid because an empty
  // directory returned above.
  if (joined.back() != program.separator) joined += program.separator;
  joined += path;
  return joined;
}

}  // namespace kestrel
