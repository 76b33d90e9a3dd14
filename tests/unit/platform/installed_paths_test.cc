/*
 * Checks how LocateInstallation picks the settings file, log, journal, state folder and driver
 * script from two inputs: who the program is and which sources of paths it has. The helpers build
 * those inputs from plain strings and maps, so no test here reads the real process environment.
 * Each result is checked for its path and often for the rule that chose it and that rule's
 * wording. Across the cases a variable outranks a baked-in default or the installer's state
 * folder, and the program's own folder is the last resort for the log. The later tests pass the
 * located installation on to PathFromStateDirectory, which places relative desk files in its state
 * folder.
 */
#include "platform/installed_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace kestrel {
namespace {

// The separator is passed in rather than taken from the platform, so Windows layouts can be
// checked on any host by giving a backslash.
ProgramIdentity Program(std::string directory, char separator = '/') {
  ProgramIdentity program;
  program.program_name = "Kestrelbatch";
  program.program_directory = std::move(directory);
  program.separator = separator;
  return program;
}

// A process environment holding only `variables`.
PathSources Environment(std::map<std::string, std::string> variables) {
  PathSources sources;
  // The lambda takes ownership of the map, so the returned sources stay usable after the argument
  // is gone. A missing name yields an empty string, which makes an unset variable and one set to
  // nothing look the same to the lookup.
  sources.environment = [variables = std::move(variables)](const char* name) {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
  return sources;
}

// What a Debian package bakes in.
PathSources PackageBuild(std::map<std::string, std::string> variables = {}) {
  // The variables go in alongside the defaults, so a test can set one and see which of the two
  // wins for each file.
  PathSources sources = Environment(std::move(variables));
  sources.default_settings_file = "/etc/opt/kestrelbatch/Kestrelbatch.reg";
  sources.default_log_file = "/var/log/kestrelbatch/Kestrelbatch.log";
  sources.default_journal_file = "/var/log/kestrelbatch/journal.jsonl";
  sources.default_state_directory = "/var/opt/kestrelbatch";
  return sources;
}

// Maps a variable's name to the file it governs; any name other than the settings or log variable
// gives the journal. The result refers into `installation`, which must outlive it.
const InstalledPath& FileOf(const InstallationPaths& installation, const char* variable) {
  // Wrapping the name in a string_view compares the text, not the addresses of two character
  // pointers.
  if (std::string_view(variable) == kSettingsFileVariable) return installation.settings;
  if (std::string_view(variable) == kLogFileVariable) return installation.log;
  return installation.journal;
}

// A source build bakes no defaults: the settings and the log lie beside the
// program and no journal is kept unless the environment names one.
TEST(InstalledPathsTest, EachFileByItsVariableElseBesideTheProgram) {
  // An absent `value` means the variable is not set, while "" means it is set but empty; both must
  // fall back to the same path. The row with directory "/" expects "/Kestrelbatch.reg", so joining
  // must not double the separator.
  const struct {
    const char* variable;
    std::optional<std::string> value;
    std::string directory;
    std::string path;
    PathRule rule;
    std::string rule_text;
  } cases[] = {
      {kSettingsFileVariable, std::nullopt, "/opt/kestrel/bin", "/opt/kestrel/bin/Kestrelbatch.reg",
       PathRule::kBesideProgram, "beside the program"},
      {kSettingsFileVariable, std::nullopt, "/", "/Kestrelbatch.reg", PathRule::kBesideProgram,
       "beside the program"},
      {kSettingsFileVariable, "/etc/kestrel/machine.reg", "/opt/kestrel/bin",
       "/etc/kestrel/machine.reg", PathRule::kEnvironment, "set by $KESTRELBATCH_REGISTRY"},
      {kSettingsFileVariable, "", "/opt/kestrel/bin", "/opt/kestrel/bin/Kestrelbatch.reg",
       PathRule::kBesideProgram, "beside the program"},
      {kLogFileVariable, std::nullopt, "/opt/kestrel/bin", "/opt/kestrel/bin/Kestrelbatch.log",
       PathRule::kBesideProgram, "beside the program"},
      {kLogFileVariable, "run.log", "/opt/kestrel/bin", "run.log", PathRule::kEnvironment,
       "set by $KESTRELBATCH_LOG"},
      {kJournalFileVariable, std::nullopt, "/opt/kestrel/bin", "", PathRule::kNone, "not kept"},
      {kJournalFileVariable, "/var/log/k/journal.jsonl", "/opt/kestrel/bin",
       "/var/log/k/journal.jsonl", PathRule::kEnvironment, "set by $KESTRELBATCH_JOURNAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value.value_or("(unset)"));
    std::map<std::string, std::string> variables;
    // Only a present value enters the map, which keeps the unset and the empty rows distinct as
    // inputs.
    if (c.value) variables[c.variable] = *c.value;
    const InstallationPaths installation =
        LocateInstallation(Program(c.directory), Environment(variables));
    const InstalledPath& located = FileOf(installation, c.variable);
    EXPECT_EQ(located.path, c.path);
    EXPECT_EQ(located.rule, c.rule);
    EXPECT_EQ(located.rule_text, c.rule_text);
    // The governing variable is reported even when it did not decide the path, as in the rows that
    // end beside the program or with no journal.
    EXPECT_EQ(located.variable, c.variable);
    // With no default or installed state folder given, the program's folder serves as one in every
    // row, whatever the variable says.
    EXPECT_EQ(installation.state_directory, c.directory);
  }
}

// A package build's defaults stand unless a variable names another file; its
// journal is kept by default.
TEST(InstalledPathsTest, PackageDefaultsGiveWayToTheVariables) {
  const InstallationPaths packaged = LocateInstallation(Program("/opt/kb/bin"), PackageBuild());
  EXPECT_EQ(packaged.settings.path, "/etc/opt/kestrelbatch/Kestrelbatch.reg");
  EXPECT_EQ(packaged.log.path, "/var/log/kestrelbatch/Kestrelbatch.log");
  EXPECT_EQ(packaged.journal.path, "/var/log/kestrelbatch/journal.jsonl");
  for (const InstalledPath* file : {&packaged.settings, &packaged.log, &packaged.journal}) {
    EXPECT_EQ(file->rule, PathRule::kBuiltInDefault);
    EXPECT_EQ(file->rule_text, "the installation's default");
  }
  EXPECT_EQ(packaged.state_directory, "/var/opt/kestrelbatch");

  // Only the journal's variable is set, so the log must keep its default: each file is resolved on
  // its own.
  const InstallationPaths steered = LocateInstallation(
      Program("/opt/kb/bin"), PackageBuild({{kJournalFileVariable, "/srv/j.jsonl"}}));
  EXPECT_EQ(steered.journal.path, "/srv/j.jsonl");
  EXPECT_EQ(steered.journal.rule, PathRule::kEnvironment);
  EXPECT_EQ(steered.log.rule, PathRule::kBuiltInDefault);
}

// The driver's registration script lies where a package installs it, in
// libexec beside the program's folder, whatever that folder is called.
TEST(InstalledPathsTest, DriverRegistrationScriptBesideTheProgramsFolder) {
  // The script's path comes from the parent of the program's folder. Trailing separators do not
  // count as a level: "/opt/kb/bin//" still gives "/opt/kb". A bare "bin" names no parent, so the
  // script path is empty.
  const struct {
    const char* directory;
    const char* script;
  } cases[] = {
      {"/opt/kb/bin", "/opt/kb/libexec/kestrelbatch/register-odbc-driver.sh"},
      {"/opt/kb/bin//", "/opt/kb/libexec/kestrelbatch/register-odbc-driver.sh"},
      {"/usr/bin", "/usr/libexec/kestrelbatch/register-odbc-driver.sh"},
      {"bin", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    EXPECT_EQ(LocateInstallation(Program(c.directory), PathSources()).driver_registration_script,
              c.script);
  }
}

// On Windows the login settings are the machine's registry, not a file, and
// the rules name variables as its shell writes them.
TEST(InstalledPathsTest, MachineRegistryAndPercentVariables) {
  // Only the log has a variable here. The settings come from the registry flag and have no path,
  // and the journal still reports how its variable would be written.
  PathSources windows = Environment({{kLogFileVariable, "C:\\logs\\kb.log"}});
  windows.settings_in_machine_registry = true;
  windows.percent_variables = true;
  const InstallationPaths installation =
      LocateInstallation(Program("C:\\Program Files\\Kestrelbatch", '\\'), windows);
  EXPECT_EQ(installation.settings.rule, PathRule::kMachineRegistry);
  EXPECT_EQ(installation.settings.path, "");
  EXPECT_EQ(installation.settings.rule_text, "the machine's registry");
  EXPECT_EQ(installation.log.rule_text, "set by %KESTRELBATCH_LOG%");
  EXPECT_EQ(installation.journal.variable_reference, "%KESTRELBATCH_JOURNAL%");
  // The join uses the program's own separator, a backslash here, not the host's.
  EXPECT_EQ(PathFromStateDirectory(installation, "desk.sqlite"),
            "C:\\Program Files\\Kestrelbatch\\desk.sqlite");
}

// The Windows installer names a state folder: the log, a journal (kept by
// default there) and relative desks go to it; a variable still wins; a copy
// no installer put in place keeps its files beside the program.
TEST(InstalledPathsTest, InstallerStateFolderHoldsLogJournalAndDesks) {
  PathSources installed;
  installed.settings_in_machine_registry = true;
  installed.percent_variables = true;
  installed.installed_state_directory = "C:\\ProgramData\\Kestrelbatch";
  const ProgramIdentity program = Program("C:\\Program Files\\Kestrelbatch", '\\');
  const InstallationPaths installation = LocateInstallation(program, installed);
  EXPECT_EQ(installation.log.path, "C:\\ProgramData\\Kestrelbatch\\Kestrelbatch.log");
  EXPECT_EQ(installation.journal.path, "C:\\ProgramData\\Kestrelbatch\\journal.jsonl");
  // The settings are left out of this loop because the registry flag decides them, even with a
  // state folder present.
  for (const InstalledPath* file : {&installation.log, &installation.journal}) {
    EXPECT_EQ(file->rule, PathRule::kInstalledState);
    EXPECT_EQ(file->rule_text, "in the installer's state folder");
  }
  EXPECT_EQ(installation.settings.rule, PathRule::kMachineRegistry);
  EXPECT_EQ(PathFromStateDirectory(installation, "desk.sqlite"),
            "C:\\ProgramData\\Kestrelbatch\\desk.sqlite");

  PathSources steered = Environment({{kLogFileVariable, "D:\\logs\\kb.log"}});
  steered.installed_state_directory = installed.installed_state_directory;
  EXPECT_EQ(LocateInstallation(program, steered).log.path, "D:\\logs\\kb.log");

  // Clearing the state folder is the only change from `installed`, so the differences below come
  // from it alone: the log moves beside the program, and the journal goes from kept to not kept.
  PathSources zip = installed;
  zip.installed_state_directory.clear();
  const InstallationPaths copied = LocateInstallation(program, zip);
  EXPECT_EQ(copied.log.path, "C:\\Program Files\\Kestrelbatch\\Kestrelbatch.log");
  EXPECT_EQ(copied.log.rule, PathRule::kBesideProgram);
  EXPECT_EQ(copied.journal.rule, PathRule::kNone);
  EXPECT_EQ(copied.state_directory, "C:\\Program Files\\Kestrelbatch");
}

// A relative sandbox desk is taken from the installation's state folder (a
// package build) or else the program's folder; an absolute one is kept.
TEST(InstalledPathsTest, RelativeDeskFromTheStateFolder) {
  // The expected folders are std::string objects because `state` is joined with + below, which two
  // character pointers would not allow.
  for (const auto& [sources, state] :
       {std::pair{PackageBuild(), std::string("/var/opt/kestrelbatch")},
        std::pair{Environment({}), std::string("/opt/kestrel/bin")}}) {
    SCOPED_TRACE(state);
    const InstallationPaths installation = LocateInstallation(Program("/opt/kestrel/bin"), sources);
    EXPECT_EQ(installation.state_directory, state);
    EXPECT_EQ(PathFromStateDirectory(installation, "desk.sqlite"), state + "/desk.sqlite");
    EXPECT_EQ(PathFromStateDirectory(installation, "desks/a.sqlite"), state + "/desks/a.sqlite");
    EXPECT_EQ(PathFromStateDirectory(installation, "/srv/desk.sqlite"), "/srv/desk.sqlite");
    // An empty desk name stays empty instead of turning into the state folder itself.
    EXPECT_EQ(PathFromStateDirectory(installation, ""), "");
  }
}

}  // namespace
}  // namespace kestrel
