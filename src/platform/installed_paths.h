#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/program_identity.h"

namespace kestrel {

// Which rule chose where an installed file is.
enum class PathRule {
  kEnvironment,      // its environment variable, set and not empty
  kBuiltInDefault,   // the default the build baked in (a package build)
  kInstalledState,   // in the state folder the installer named (the Windows installer)
  kBesideProgram,    // <ProgramDirectory>/<ProgramName><extension> (a source build)
  kMachineRegistry,  // the login settings are the machine's registry (Windows)
  kNone,             // no rule names one (a journal nobody asked for)
};

// One file an installation keeps for itself, located once per run.
struct InstalledPath {
  // The path as the program opens it; empty for PathRule::kNone and
  // kMachineRegistry. A relative path from the environment is kept as given
  // (taken from the working directory when opened).
  std::string path;
  PathRule rule = PathRule::kNone;
  // The environment variable that names this file, e.g. "KESTRELBATCH_LOG",
  // and how the platform's shell writes it ("$KESTRELBATCH_LOG" on POSIX,
  // "%KESTRELBATCH_LOG%" on Windows).
  std::string_view variable;
  std::string variable_reference;
  // The rule in words, for --help, --check and the journal: "set by
  // $KESTRELBATCH_LOG", "the installation's default", "beside the program",
  // "in the installer's state folder", "the machine's registry", "not kept".
  std::string rule_text;
};

// The environment variables, one per installed file.
inline constexpr char kSettingsFileVariable[] = "KESTRELBATCH_REGISTRY";
inline constexpr char kLogFileVariable[] = "KESTRELBATCH_LOG";
inline constexpr char kJournalFileVariable[] = "KESTRELBATCH_JOURNAL";

// What the installation's paths are located from. The executable reads its
// process's environment and the build's defaults (SystemPathSources); tests
// give their own, so no test changes the process's environment.
struct PathSources {
  // The value of an environment variable; empty when it is not set.
  std::function<std::string(const char* name)> environment;
  // The defaults the build baked in (empty in a source build).
  std::string default_settings_file;
  std::string default_log_file;
  std::string default_journal_file;
  std::string default_state_directory;
  // The folder the installer keeps the installation's state in, as it
  // recorded it (the Windows installer: %ProgramData%\Kestrelbatch); empty
  // where no installer named one (a source build, the zip).
  std::string installed_state_directory;
  // Whether the login settings are the machine's registry (Windows) rather
  // than a registry-export file.
  bool settings_in_machine_registry = false;
  // How a variable is written: "%NAME%" (Windows) or "$NAME".
  bool percent_variables = false;
};

// The installation's own files, located once per run by LocateInstallation
// and carried in the run's services: everything that opens, shows or records
// one of them reads it here.
struct InstallationPaths {
  InstalledPath settings;
  InstalledPath log;
  InstalledPath journal;  // rule kNone: no journal is kept
  // The folder a relative path in the settings (a "sandbox:" desk) is taken
  // from: the build's state folder when it has one, else the program's own.
  std::string state_directory;
  // Where a package installs the script that registers the ODBC driver with
  // the driver manager: <prefix>/libexec/kestrelbatch/register-odbc-driver.sh
  // beside the program's <prefix>/bin. Whether it is there is for its reader
  // to look; empty when the program's folder has no parent.
  std::string driver_registration_script;
  char separator = '/';
};

// Where each file is for `program`, by the first rule that names one: its
// environment variable when set and not empty, else the build's default,
// else in the installer's state folder (log "<name>.log", journal
// "journal.jsonl"), else beside the program (settings "<name>.reg", log
// "<name>.log"; the journal has no place beside the program and is then not
// kept). Settings kept in the machine's registry have no file and no
// variable's rule. The state folder is the build's, else the installer's,
// else the program's own.
InstallationPaths LocateInstallation(const ProgramIdentity& program, const PathSources& sources);

// The process's environment and the build's defaults; each platform half adds
// what is its own (the machine's registry, "%NAME%", the installer's folder).
PathSources SystemPathSources();

// `path` as the program opens it: an absolute path as it is, a relative one
// taken from the installation's state folder.
std::string PathFromStateDirectory(const InstallationPaths& installation, std::string_view path);

}  // namespace kestrel
