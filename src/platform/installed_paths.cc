/*
 * Decides where the settings, log and journal are, and records which rule chose each place.
 * LocateInstallation passes each file through Locate, which tries the rules in a fixed order and
 * skips those its null arguments rule out. What it knows comes in through ProgramIdentity and
 * PathSources; no file is looked for, so a path returned here may name nothing yet.
 * SystemPathSources supplies the process's environment and the build's defaults.
 */
#include "platform/installed_paths.h"

#include <cstdlib>

#include "kestrel_paths.h"

namespace kestrel {

namespace {

// The journal's name in an installer's state folder, as the Debian package
// names its own.
constexpr char kJournalFileName[] = "journal.jsonl";

std::string RuleText(PathRule rule, const std::string& variable_reference) {
  switch (rule) {
    case PathRule::kEnvironment:
      return "set by " + variable_reference;
    case PathRule::kBuiltInDefault:
      return "the installation's default";
    case PathRule::kInstalledState:
      return "in the installer's state folder";
    case PathRule::kBesideProgram:
      return "beside the program";
    case PathRule::kMachineRegistry:
      return "the machine's registry";
    case PathRule::kNone:
      break;
  }
  return "not kept";
}

// Adds the separator only where the folder does not end in one: "/" and "a.log" give "/a.log", not
// "//a.log".
std::string InFolder(const std::string& folder, char separator, const std::string& name) {
  std::string path = folder;
  if (path.empty() || path.back() != separator) path += separator;
  return path + name;
}

std::string BesideProgram(const ProgramIdentity& program, const char* extension) {
  return InFolder(program.program_directory, program.separator, program.program_name + extension);
}

// <prefix>/libexec/kestrelbatch/<name> for a program in <prefix>/bin (or any
// other folder below the prefix); empty for a program in a root folder.
std::string InLibexec(const ProgramIdentity& program, const char* name) {
  const char sep = program.separator;
  std::string bin = program.program_directory;
  while (bin.size() > 1 && bin.back() == sep) bin.pop_back();
  // With the trailing separators gone, the last one left splits off the program's own folder:
  // "/opt/k/bin/" becomes "/opt/k/bin", is cut at 6 and gives "/opt/k/libexec/kestrelbatch/" plus
  // the name. A folder without a separator, such as ".", gives an empty path.
  const size_t cut = bin.find_last_of(sep);
  if (cut == std::string::npos) return {};
  return bin.substr(0, cut) + sep + "libexec" + sep + "kestrelbatch" + sep + name;
}

// The first rule that names the file: the variable, the build's default, the
// installer's state folder (when `state_name` is given), beside the program
// (when `extension` is given).
InstalledPath Locate(const char* variable, const std::string& built_in_default,
                     const char* state_name, const char* extension, const ProgramIdentity& program,
                     const PathSources& sources) {
  InstalledPath located;
  located.variable = variable;
  located.variable_reference =
      sources.percent_variables ? "%" + std::string(variable) + "%" : "$" + std::string(variable);
  // A variable set to an empty string counts as not set, and so does a source without an
  // environment function, which must not be called.
  if (std::string named = sources.environment ? sources.environment(variable) : "";
      !named.empty()) {
    located.path = std::move(named);
    located.rule = PathRule::kEnvironment;
  } else if (!built_in_default.empty()) {
    located.path = built_in_default;
    located.rule = PathRule::kBuiltInDefault;
  } else if (state_name != nullptr && !sources.installed_state_directory.empty()) {
    located.path = InFolder(sources.installed_state_directory, program.separator, state_name);
    located.rule = PathRule::kInstalledState;
  } else if (extension != nullptr) {
    located.path = BesideProgram(program, extension);
    located.rule = PathRule::kBesideProgram;
  }
  located.rule_text = RuleText(located.rule, located.variable_reference);
  return located;
}

}  // namespace

InstallationPaths LocateInstallation(const ProgramIdentity& program, const PathSources& sources) {
  InstallationPaths installation;
  // Settings in the registry skip Locate, so their variable is not consulted and their path and
  // variable stay empty.
  if (sources.settings_in_machine_registry) {
    installation.settings.rule = PathRule::kMachineRegistry;
    installation.settings.rule_text = RuleText(PathRule::kMachineRegistry, "");
  } else {
    // The null state name keeps settings out of the installer's state folder: without a variable
    // or a build default they go beside the program.
    installation.settings = Locate(kSettingsFileVariable, sources.default_settings_file, nullptr,
                                   ".reg", program, sources);
  }
  const std::string log_name = program.program_name + ".log";
  installation.log = Locate(kLogFileVariable, sources.default_log_file, log_name.c_str(), ".log",
                            program, sources);
  // The null extension leaves no last resort: when no earlier rule applies, the path stays empty,
  // the rule kNone and the text "not kept".
  installation.journal = Locate(kJournalFileVariable, sources.default_journal_file,
                                kJournalFileName, nullptr, program, sources);
  // Chosen apart from the three files: a variable that moves the log or the journal does not move
  // this folder.
  if (!sources.default_state_directory.empty()) {
    installation.state_directory = sources.default_state_directory;
  } else if (!sources.installed_state_directory.empty()) {
    installation.state_directory = sources.installed_state_directory;
  } else {
    installation.state_directory = program.program_directory;
  }
  installation.driver_registration_script = InLibexec(program, "register-odbc-driver.sh");
  installation.separator = program.separator;
  return installation;
}

PathSources SystemPathSources() {
  PathSources sources;
  sources.environment = [](const char* name) {
    // getenv returns null for a missing variable, and a std::string must not be built from null.
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  sources.default_settings_file = kDefaultSettingsFile;
  sources.default_log_file = kDefaultLogFile;
  sources.default_journal_file = kDefaultJournalFile;
  sources.default_state_directory = kDefaultStateDirectory;
  return sources;
}

std::string PathFromStateDirectory(const InstallationPaths& installation, std::string_view path) {
  ProgramIdentity state_folder;
  state_folder.program_directory = installation.state_directory;
  state_folder.separator = installation.separator;
  return PathFromProgramDirectory(state_folder, path);
}

}  // namespace kestrel
