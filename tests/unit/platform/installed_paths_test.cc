#include "platform/installed_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "kestrel_paths.h"
#include "support/scoped_variable.h"

namespace kestrel {
namespace {

using testing::ScopedVariable;

ProgramIdentity Program(std::string directory) {
  ProgramIdentity program;
  program.program_name = "Kestrelbatch";
  program.program_directory = std::move(directory);
  return program;
}

// A source build bakes no defaults: the settings and the log lie beside the
// program and no journal is kept unless the environment names one.
TEST(InstalledPathsTest, EachFileByItsVariableElseBesideTheProgram) {
  if (*kDefaultSettingsFile != '\0') GTEST_SKIP() << "a package build";
  const struct {
    InstalledFile file;
    const char* variable;
    std::optional<std::string> value;
    std::string directory;
    std::string path;
    PathRule rule;
  } cases[] = {
      {InstalledFile::kSettings, kSettingsFileVariable, std::nullopt, "/opt/kestrel/bin",
       "/opt/kestrel/bin/Kestrelbatch.reg", PathRule::kBesideProgram},
      {InstalledFile::kSettings, kSettingsFileVariable, std::nullopt, "/", "/Kestrelbatch.reg",
       PathRule::kBesideProgram},
      {InstalledFile::kSettings, kSettingsFileVariable, "/etc/kestrel/machine.reg",
       "/opt/kestrel/bin", "/etc/kestrel/machine.reg", PathRule::kEnvironment},
      {InstalledFile::kSettings, kSettingsFileVariable, "", "/opt/kestrel/bin",
       "/opt/kestrel/bin/Kestrelbatch.reg", PathRule::kBesideProgram},
      {InstalledFile::kLog, kLogFileVariable, std::nullopt, "/opt/kestrel/bin",
       "/opt/kestrel/bin/Kestrelbatch.log", PathRule::kBesideProgram},
      {InstalledFile::kLog, kLogFileVariable, "run.log", "/opt/kestrel/bin", "run.log",
       PathRule::kEnvironment},
      {InstalledFile::kJournal, kJournalFileVariable, std::nullopt, "/opt/kestrel/bin", "",
       PathRule::kNone},
      {InstalledFile::kJournal, kJournalFileVariable, "/var/log/k/journal.jsonl",
       "/opt/kestrel/bin", "/var/log/k/journal.jsonl", PathRule::kEnvironment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value.value_or("(unset)"));
    ScopedVariable scoped(c.variable, c.value);
    const InstalledPath located = LocateInstalledFile(c.file, Program(c.directory));
    EXPECT_EQ(located.path, c.path);
    EXPECT_EQ(located.rule, c.rule);
    EXPECT_EQ(located.variable, c.variable);
  }
}

// A relative sandbox desk is taken from the installation's state folder (a
// package build) or else the program's folder; an absolute one is kept.
TEST(InstalledPathsTest, RelativeDeskFromTheStateFolder) {
  const ProgramIdentity program = Program("/opt/kestrel/bin");
  const std::string state =
      *kDefaultStateDirectory != '\0' ? kDefaultStateDirectory : "/opt/kestrel/bin";
  EXPECT_EQ(StateDirectory(program), state);
  EXPECT_EQ(PathFromStateDirectory(program, "desk.sqlite"), state + "/desk.sqlite");
  EXPECT_EQ(PathFromStateDirectory(program, "desks/a.sqlite"), state + "/desks/a.sqlite");
  EXPECT_EQ(PathFromStateDirectory(program, "/srv/desk.sqlite"), "/srv/desk.sqlite");
  EXPECT_EQ(PathFromStateDirectory(program, ""), "");
}

TEST(InstalledPathsTest, RulesInWords) {
  EXPECT_EQ(PathRuleText({"/x", PathRule::kEnvironment, kLogFileVariable}),
            "set by $KESTRELBATCH_LOG");
  EXPECT_EQ(PathRuleText({"/x", PathRule::kBuiltInDefault, kLogFileVariable}),
            "the installation's default");
  EXPECT_EQ(PathRuleText({"/x", PathRule::kBesideProgram, kLogFileVariable}), "beside the program");
  EXPECT_EQ(PathRuleText({"", PathRule::kNone, kJournalFileVariable}), "not kept");
}

}  // namespace
}  // namespace kestrel
