#include "platform/installed_paths.h"

#include <cstdlib>

#include "kestrel_paths.h"

namespace kestrel {

namespace {

struct FileRule {
  const char* variable;
  const char* built_in_default;
  const char* extension;  // beside the program; null: no place there
};

FileRule RuleOf(InstalledFile file) {
  switch (file) {
    case InstalledFile::kSettings:
      return {kSettingsFileVariable, kDefaultSettingsFile, ".reg"};
    case InstalledFile::kLog:
      return {kLogFileVariable, kDefaultLogFile, ".log"};
    case InstalledFile::kJournal:
      return {kJournalFileVariable, kDefaultJournalFile, nullptr};
  }
  return {"", "", nullptr};
}

std::string BesideProgram(const ProgramIdentity& program, const char* extension) {
  std::string path = program.program_directory;
  if (path.empty() || path.back() != program.separator) path += program.separator;
  return path + program.program_name + extension;
}

}  // namespace

InstalledPath LocateInstalledFile(InstalledFile file, const ProgramIdentity& program) {
  const FileRule rule = RuleOf(file);
  InstalledPath located;
  located.variable = rule.variable;
  if (const char* named = std::getenv(rule.variable); named != nullptr && *named != '\0') {
    located.path = named;
    located.rule = PathRule::kEnvironment;
  } else if (*rule.built_in_default != '\0') {
    located.path = rule.built_in_default;
    located.rule = PathRule::kBuiltInDefault;
  } else if (rule.extension != nullptr) {
    located.path = BesideProgram(program, rule.extension);
    located.rule = PathRule::kBesideProgram;
  }
  return located;
}

std::string PathRuleText(const InstalledPath& path) {
  switch (path.rule) {
    case PathRule::kEnvironment:
      return "set by $" + std::string(path.variable);
    case PathRule::kBuiltInDefault:
      return "the installation's default";
    case PathRule::kBesideProgram:
      return "beside the program";
    case PathRule::kNone:
      break;
  }
  return "not kept";
}

std::string StateDirectory(const ProgramIdentity& program) {
  if (*kDefaultStateDirectory != '\0') return kDefaultStateDirectory;
  return program.program_directory;
}

std::string PathFromStateDirectory(const ProgramIdentity& program, std::string_view path) {
  ProgramIdentity state_folder = program;
  state_folder.program_directory = StateDirectory(program);
  return PathFromProgramDirectory(state_folder, path);
}

}  // namespace kestrel
