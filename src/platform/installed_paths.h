#pragma once

#include <string>
#include <string_view>

#include "platform/program_identity.h"

namespace kestrel {

// The files an installation keeps for itself, apart from requests.
enum class InstalledFile {
  kSettings,  // the login settings (the registry-export file on POSIX)
  kLog,       // the trace every run appends to
  kJournal,   // one record per run, for monitoring; optional
};

// Which rule chose where an installed file is.
enum class PathRule {
  kEnvironment,     // its environment variable, set and not empty
  kBuiltInDefault,  // the default the build baked in (a package build)
  kBesideProgram,   // <ProgramDirectory>/<ProgramName><extension> (a source build)
  kNone,            // no rule names one (a journal nobody asked for)
};

struct InstalledPath {
  // The path as the program opens it; empty for PathRule::kNone. A relative
  // path from the environment is kept as given (taken from the working
  // directory when opened).
  std::string path;
  PathRule rule = PathRule::kNone;
  // The environment variable that names this file, e.g. "KESTRELBATCH_LOG".
  std::string_view variable;
};

// The environment variables, one per installed file.
inline constexpr char kSettingsFileVariable[] = "KESTRELBATCH_REGISTRY";
inline constexpr char kLogFileVariable[] = "KESTRELBATCH_LOG";
inline constexpr char kJournalFileVariable[] = "KESTRELBATCH_JOURNAL";

// Where `file` is for `program`, by the first rule that names one: its
// environment variable when set and not empty, else the build's default,
// else beside the program (settings "<name>.reg", log "<name>.log"; the
// journal has no place beside the program and is then not kept).
InstalledPath LocateInstalledFile(InstalledFile file, const ProgramIdentity& program);

// The rule in words, for --help and --check: "set by $KESTRELBATCH_LOG",
// "the installation's default", "beside the program", "not kept".
std::string PathRuleText(const InstalledPath& path);

// The folder that a relative path in the settings (a "sandbox:" desk) is
// taken from: the build's state folder when it has one, else the program's
// own folder.
std::string StateDirectory(const ProgramIdentity& program);

// `path` as the program opens it: an absolute path as it is, a relative one
// taken from StateDirectory(program).
std::string PathFromStateDirectory(const ProgramIdentity& program, std::string_view path);

}  // namespace kestrel
