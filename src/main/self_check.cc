#include "main/self_check.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "db/backend.h"
#include "db/connection_string.h"
#include "db/db_error.h"
#include "db/odbc/odbc_backend.h"
#include "kestrel_version.h"
#include "main/shown_path.h"
#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/file_registry.h"
#include "platform/installed_paths.h"
#include "platform/machine_key_rights.h"
#include "run/database_connection.h"
#include "run/log_file.h"
#include "run/login_settings.h"
#include "run/run_state.h"

namespace kestrel {

namespace {

// The check's lines: a verdict word in a fixed column, then plain words.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}

  void Section(std::string_view title) { out_ << '\n' << title << '\n' << std::flush; }
  void Ok(std::string_view text) { Line("ok", text); }
  void Warn(std::string_view text) {
    ++verdict_.warnings;
    Line("WARN", text);
  }
  void Fail(std::string_view text) {
    if (verdict_.failures++ == 0) verdict_.first_failure = text;
    Line("FAIL", text);
  }
  void Hint(std::string_view text) { Line("hint", text); }
  void Note(std::string_view text) { Line("", text); }

  const SelfCheckVerdict& verdict() const { return verdict_; }

  // The lines and verdict of a report written aside, in its place here.
  void Append(const std::string& lines, const SelfCheckVerdict& aside) {
    out_ << lines << std::flush;
    if (verdict_.failures == 0) verdict_.first_failure = aside.first_failure;
    verdict_.failures += aside.failures;
    verdict_.warnings += aside.warnings;
  }

 private:
  void Line(std::string_view verdict, std::string_view text) {
    out_ << "  " << verdict << std::string(6 - verdict.size(), ' ') << text << '\n' << std::flush;
  }

  std::ostream& out_;
  SelfCheckVerdict verdict_;
};

// Characters of UTF-8 text (bytes that do not continue a sequence).
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

const std::string kLoginKeyName = LoginKeyFullName();

// " (PATH: the system's words)" when the platform said why a file cannot be
// used, else nothing.
std::string Because(const FileAccess& access) {
  return access.problem.empty() ? std::string() : " (" + access.problem + ")";
}

std::string ModeText(uint32_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Why a run cannot append to the log (or journal) at `path`, and the fix.
// Whether it can is the file system's own diagnosis (`fault`, from
// FileSystem::InspectAppend); what is there is told from a look at it.
struct Unusable {
  std::string why;
  std::string fix;
  bool refused = false;  // by the rule that keeps other accounts out: a run never writes it
};

Unusable WhyCannotAppend(const AppendFault& fault, const std::string& what, const std::string& path,
                         std::string_view variable) {
  // Refused by the rule that keeps other accounts out: a run never writes it.
  if (!fault.fix.empty()) return {what + " " + fault.error.context(), fault.fix};
  const FileAccess access = InspectFileAccess(path);
  const std::string account = CurrentAccountName();
  const std::string elsewhere =
      "name a file the account " + account + " may write with " + std::string(variable);
  if (access.blocked) {
    return {what + " " + path + ": permission denied" + Because(access),
            "let the account " + account + " reach the folder, or " + elsewhere};
  }
  if (access.exists && !access.regular) {
    return {what + " " + path + " is " + access.kind + ", not a regular file",
            "remove it, or " + elsewhere};
  }
  if (access.exists) {
    const bool refused_by_owner = !fault.owner.empty() && fault.error.number() == kPermissionDenied;
    return {!refused_by_owner ? what + " " + path + " cannot be written by this account (" +
                                    account + ")" + Because(access)
                              : what + " " + path + ": permission denied: it belongs to " +
                                    fault.owner + " (mode " + ModeText(access.mode) +
                                    "), and this account (" + account + ") may not write it",
            "chown " + account + " " + path + ", or " + elsewhere};
  }
  return {what + " " + path + " cannot be created by this account (" + account + ")" +
              (access.problem.empty() ? " (" + fault.error.context() + ")" : Because(access)),
          "let the account " + account + " write its folder, or " + elsewhere};
}

// Below this many free bytes a line or record may not fit: writes fail.
constexpr uint64_t kFullBelowBytes = 64 * 1024;
// Below this many a busy day's log may not fit: a warning.
constexpr uint64_t kLowBelowBytes = 100 * 1024 * 1024;

// The free space where `what` at `path` lives: a failure when writes would
// fail, a warning when little is left.
void CheckFreeSpace(const std::string& what, const std::string& path, Report& report) {
  const std::optional<uint64_t> free_bytes = InspectFileAccess(path).free_bytes;
  if (!free_bytes || *free_bytes >= kLowBelowBytes) return;
  const std::string left = std::to_string(*free_bytes / 1024) + " KiB free";
  if (*free_bytes < kFullBelowBytes) {
    report.Fail("the file system of " + what + " " + path + " is full (" + left +
                "): its writes fail");
  } else {
    report.Warn("the file system of " + what + " " + path + " has " + left);
  }
  report.Hint("make room there, or move the file to a file system with room");
}

// The settings file itself: there, readable, private, well-formed. True when
// a run reads its key; a false answer has counted its one failure.
bool CheckSettingsFile(const ShownPath& file, Report& report) {
  const std::string& path = file.path;
  const FileAccess access = InspectFileAccess(path);
  if (access.blocked) {
    report.Fail("settings file " + path + ": permission denied" + Because(access));
    report.Note("chosen: " + file.rule);
    report.Hint("let the account " + CurrentAccountName() +
                " reach it, or name another file with " + kSettingsFileVariable);
    return false;
  }
  if (!access.exists) {
    report.Fail("settings file " + path + " does not exist" + Because(access));
    report.Note("chosen: " + file.rule);
    report.Hint("write it in the registry export format with the key [" + kLoginKeyName +
                "] and the values \"" + kUserValueName + "\", \"" + kPasswordValueName +
                "\" and \"" + kServerValueName + "\" (see the README)");
    return false;
  }
  if (!access.regular) {
    report.Fail("settings file " + path + " is " + access.kind + ", not a regular file");
    report.Note("chosen: " + file.rule);
    return false;
  }
  if (!access.readable) {
    report.Fail("settings file " + path + ": permission denied: it belongs to " + access.owner +
                " (mode " + ModeText(access.mode) + "), and this account (" + CurrentAccountName() +
                ") may not read it");
    report.Note("chosen: " + file.rule);
    report.Hint("let the account " + CurrentAccountName() + " read it: chown " +
                CurrentAccountName() + " " + path +
                ", or give it a group of that account with "
                "mode 0640");
    return false;
  }
  if (const std::optional<LooseSettings> loose = FindLooseSettings(path)) {
    report.Fail(DescribeLooseSettings(*loose) + ": a run refuses it, as if the key were missing");
    report.Note("chosen: " + file.rule);
    const std::string account = CurrentAccountName();
    if (loose->foreign_owner) {
      report.Hint("give it to root or to the account that runs Kestrelbatch: chown root " +
                  loose->path);
    } else if (loose->folder) {
      report.Hint("let only its owner write the folder: chmod go-w " + loose->path);
    } else if (access.owner == account) {
      report.Hint("let only its owner read and write it: chmod 600 " + loose->path);
    } else {
      report.Hint("let only its owner write it: chmod go-w " + loose->path);
    }
    return false;
  }
  if (const std::optional<RegistryExportError> fault = RegistryFileFault(path)) {
    report.Fail("settings file " + path +
                (fault->line > 0 ? " is malformed at line " + std::to_string(fault->line) + ": "
                                 : std::string(" is not a registry export file: ")) +
                fault->reason + "; a run reads it as if the key were missing");
    report.Note("chosen: " + file.rule);
    report.Hint(
        "the first line must be \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"; values "
        "are written \"Name\"=\"text\" with \\\\ and \\\" escaped");
    return false;
  }
  report.Ok("settings file " + path + " is read");
  report.Note("chosen: " + file.rule);
  if (access.readable_beyond_account) {
    report.Warn(
        "its group or others can read the settings file, which holds the database password");
    // Each fix keeps the file readable by this account, so none leads into a refusal.
    if (access.owner == CurrentAccountName()) {
      report.Hint("let only the account that runs Kestrelbatch read it: chmod 600 " + path);
    } else {
      report.Hint("let only root and the account that runs Kestrelbatch read it: chmod 640 " +
                  path + " with a group that holds that account alone (the package's own)");
    }
  }
  return true;
}

struct LoginSettings {
  std::string user;
  std::string password;
  std::string server;
  // A problem was counted that a log-in would only repeat (the example's
  // placeholder password).
  bool cause_counted = false;
};

// The forms a "Server" setting takes, for an empty or missing one.
void HintServerForms(Report& report) {
  report.Hint(std::string("\"") + kServerValueName +
              "\" takes \"host\", \"host,port\" or \"host\\instance\" (a SQL Server through "
              "ODBC), or \"sandbox:PATH\" (a sandbox desk file)");
}

// One value of the login key: found, its type, and the text a run takes.
std::string CheckLoginValue(Registry& registry, RegistryKey key, const std::string& name,
                            bool secret, Report& report) {
  uint32_t type = kRegNone;
  uint32_t size = 0;
  if (registry.QueryValueEx(key, name, &type, nullptr, &size) != kErrorSuccess) {
    report.Fail("value " + Quoted(name) + " not found");
    if (name == kServerValueName) HintServerForms(report);
    return {};
  }
  if (!IsLoginValueType(type)) {
    report.Fail("value " + Quoted(name) + " is of type " + RegistryTypeName(type) +
                ", which a run reads as empty; store it as a string value");
    return {};
  }
  RegistryValue value;
  QueryRegistryValue(registry, key, name, value);
  const std::string text = TextForm(value);
  const std::string kind = type == kRegSz ? "text (REG_SZ)" : "a number (REG_DWORD)";
  if (text.empty()) {
    report.Fail("value " + Quoted(name) + " is " + kind + " and empty");
    if (name == kServerValueName) HintServerForms(report);
  } else if (secret && text == kExamplePassword) {
    report.Fail("value " + Quoted(name) + " is still the example's placeholder " +
                Quoted(kExamplePassword));
    report.Hint("write the database login's password there");
  } else if (secret) {
    report.Ok("value " + Quoted(name) + " is " + kind + ", set, " +
              std::to_string(CharacterCount(text)) + " characters");
  } else {
    report.Ok("value " + Quoted(name) + " is " + kind + ": " + text);
  }
  return text;
}

// Who else may read the password where it lies in the machine's registry.
void CheckKeyReaders(Report& report) {
  const std::vector<std::string> readers = BroadReadersOfMachineKey(kLoginSettingsKey);
  if (readers.empty()) return;
  std::string names;
  for (const std::string& reader : readers) names += (names.empty() ? "" : ", ") + reader;
  report.Warn("key " + kLoginKeyName + " may be read by " + names +
              ": every account among them can read the database password");
  report.Hint(
      std::string("let only Administrators, SYSTEM and the account that runs requests "
                  "read it: as an administrator run kestrel-setup.exe --account ACCOUNT "
                  "from the program folder (\"Who may read what\" in windows.md)"));
}

// The key and its three values, read as a run reads them. Empty when the run
// would answer that the login information is missing.
std::optional<LoginSettings> CheckLoginKey(Registry& registry, const std::string& settings_file,
                                           Report& report) {
  RegistryKey key = 0;
  if (registry.OpenKeyEx(kHkeyLocalMachine, kLoginSettingsKey, 0, kKeyRead, &key) !=
      kErrorSuccess) {
    report.Fail("key " + kLoginKeyName + " not found");
    if (!settings_file.empty()) {
      const std::vector<std::string> keys = RegistryFileKeyNames(settings_file);
      report.Note(keys.empty() ? std::string("the settings file lists no key")
                               : "the settings file lists:");
      for (const std::string& name : keys) report.Note("  [" + name + "]");
    }
    return std::nullopt;
  }
  report.Ok("key " + kLoginKeyName + " found");
  if (settings_file.empty()) CheckKeyReaders(report);
  LoginSettings settings;
  settings.user = CheckLoginValue(registry, key, kUserValueName, false, report);
  settings.password = CheckLoginValue(registry, key, kPasswordValueName, true, report);
  settings.server = CheckLoginValue(registry, key, kServerValueName, false, report);
  registry.CloseKey(key);
  if (settings.user.empty() || settings.password.empty() || settings.server.empty())
    return std::nullopt;
  settings.cause_counted = settings.password == kExamplePassword;
  return settings;
}

// The log a run appends to, and the journal when one is kept: each must take
// a line, on a file system with room for it.
void CheckRunFiles(const RunState& state, Report& report) {
  report.Note("checked for the account " + CurrentAccountName());
  const InstalledPath& log = state.services.installation.log;
  const ShownPath shown_log = ShowInstalledPath(log);
  if (const std::optional<AppendFault> fault = LogFileFault(state)) {
    const Unusable problem = WhyCannotAppend(*fault, "log", shown_log.path, log.variable);
    report.Fail(problem.why);
    report.Note("chosen: " + shown_log.rule);
    report.Hint(problem.fix);
  } else {
    report.Ok("log " + shown_log.path +
              (InspectFileAccess(shown_log.path).exists
                   ? " can be written"
                   : " does not exist yet and can be created"));
    report.Note("chosen: " + shown_log.rule);
    CheckFreeSpace("log", shown_log.path, report);
  }

  const InstalledPath& journal = state.services.installation.journal;
  if (journal.rule == PathRule::kNone) {
    report.Ok(std::string("run journal not kept (") + journal.variable.data() + " names one)");
    return;
  }
  const ShownPath shown_journal = ShowInstalledPath(journal);
  if (const std::optional<AppendFault> fault =
          state.services.files.InspectAppend(shown_journal.path)) {
    // Runs would go on, but monitoring would lose every record.
    const Unusable problem =
        WhyCannotAppend(*fault, "run journal", shown_journal.path, journal.variable);
    report.Fail(problem.why + "; runs would go unrecorded");
    report.Note("chosen: " + shown_journal.rule);
    report.Hint(problem.fix);
  } else {
    report.Ok("run journal " + shown_journal.path + " can be written");
    report.Note("chosen: " + shown_journal.rule);
    CheckFreeSpace("run journal", shown_journal.path, report);
  }
}

// A folder requests are answered in: the account creates the staged answer
// there and renames it into place; whoever else may write it may place
// requests and remove answers.
void CheckRequestFolder(RunState& state, const std::string& folder, Report& report) {
  const std::string probe_name = folder + state.services.program.separator + "NAME.out";
  if (const std::optional<AppendFault> fault = state.services.files.InspectAppend(probe_name)) {
    if (const FileAccess access = InspectFileAccess(folder); !access.exists && !access.blocked) {
      report.Fail("request folder " + folder + " does not exist" + Because(access));
      report.Hint("make it for the account that runs Kestrelbatch: install -d -o " +
                  CurrentAccountName() + " " + folder);
      return;
    }
    report.Fail("request folder " + folder + ": this account (" + CurrentAccountName() +
                ") may not create and rename files there (" + fault->error.context() + ")");
    report.Hint("let the account that runs Kestrelbatch write the folder: chown " +
                CurrentAccountName() + " " + folder);
    return;
  }
  const FileAccess access = InspectFileAccess(folder);
  report.Ok("request folder " + folder + " takes answers");
  if (access.others_can_write && (access.mode & 01000) == 0) {
    report.Warn("its group or others may write request folder " + folder + " (mode " +
                ModeText(access.mode) + "): they may remove or replace its files");
    report.Hint("let only the callers' group write it and keep their files apart: chmod 1770 " +
                folder);
  }
  CheckFreeSpace("request folder", folder, report);
}

void CheckProgram(const RunState& state, const TextEncoding& encoding, Report& report) {
  report.Ok("program directory " + state.ProgramDirectory());
  CheckRunFiles(state, report);
  if (encoding.codeset != "UTF-8") {
    report.Fail("text encoding " + encoding.codeset +
                ": no UTF-8 locale is installed (character type " + encoding.locale + ")");
    return;
  }
  report.Ok("text is UTF-8 (character type " + encoding.locale + ")");
  if (!encoding.replaced.empty()) {
    report.Note("the environment's locale " + Quoted(encoding.replaced) +
                " is not UTF-8 or not installed; " + "runs use " + encoding.locale + " instead");
  }
}

void PrintRecords(const db::DatabaseFailure& failure, Report& report) {
  for (const db::DbError& record : failure.records()) {
    report.Note("[" + record.sql_state + "] native " + std::to_string(record.native_error) + ": " +
                record.description + (record.source.empty() ? "" : " (" + record.source + ")"));
  }
}

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
  return text;
}

// Opens the database as a run does, with the run's own connection string,
// and closes it again at once. Returns the failure, whose records it has
// shown, when the log-in does not succeed. The failure counts as one problem,
// unless it follows from a cause already counted, or `cause` (told from its
// records) names one, which then counts instead.
std::optional<db::DatabaseFailure> TryLogIn(
    RunState& state, const LoginSettings& settings, Report& report, bool cause_counted,
    const std::function<std::string(const std::vector<db::DbError>&)>& cause = {}) {
  state.UserId = settings.user;
  state.Password = settings.password;
  state.ServerName = settings.server;
  const auto started = std::chrono::steady_clock::now();
  try {
    state.services.open_database(ConnectionStringFor(state)).reset();
    report.Ok("logged in as " + settings.user + " in " +
              Seconds(std::chrono::steady_clock::now() - started));
    return std::nullopt;
  } catch (const db::DatabaseFailure& failure) {
    const std::string text = "the log-in as " + settings.user + " failed after " +
                             Seconds(std::chrono::steady_clock::now() - started) + ":";
    const std::string named = cause ? cause(failure.records()) : std::string();
    if (!named.empty() && !cause_counted) report.Fail(named);
    if (cause_counted || !named.empty()) {
      report.Note("so " + text);
    } else {
      report.Fail(text);
    }
    PrintRecords(failure, report);
    return failure;
  }
}

void CheckSandbox(RunState& state, const SelfCheckSetup& setup, const LoginSettings& settings,
                  Report& report) {
  const std::string desk = setup.sandbox_desk_path(settings.server);
  report.Ok("the server setting names the sandbox desk " + desk);
  const FileAccess access = InspectFileAccess(desk);
  if (!access.exists && !access.problem.empty()) {
    // Its folder may not be searched: a desk may well be there.
    report.Fail("desk " + desk + " cannot be reached" + Because(access));
    return;
  }
  if (!access.exists) {
    report.Fail("desk " + desk + " does not exist");
    report.Hint("create it with: kestrel-sandbox create " + desk);
    return;
  }
  if (!access.regular || !access.readable || !access.writable) {
    report.Fail("desk " + desk + " is not a file this user can read and write" + Because(access));
    return;
  }
  CheckFreeSpace("desk", desk, report);
  db::sandbox::SandboxLoginHint hint;
  const std::optional<db::DatabaseFailure> failure =
      TryLogIn(state, settings, report, settings.cause_counted,
               [&](const std::vector<db::DbError>& records) {
                 if (setup.sandbox_login_hint) hint = setup.sandbox_login_hint(records, desk);
                 return hint.cause;
               });
  if (failure && !hint.hint.empty()) report.Hint(hint.hint);
}

// The driver-registration script where a package installs it:
// <prefix>/libexec/kestrelbatch beside <prefix>/bin; empty when it is not there.
std::string InstalledRegistrationScript(const ProgramIdentity& program) {
  const char sep = program.separator;
  std::string bin = program.program_directory;
  while (bin.size() > 1 && bin.back() == sep) bin.pop_back();
  const size_t cut = bin.find_last_of(sep);
  if (cut == std::string::npos) return {};
  const std::string script =
      bin.substr(0, cut) + sep + "libexec" + sep + "kestrelbatch" + sep + "register-odbc-driver.sh";
  const FileAccess access = InspectFileAccess(script);
  return access.exists && access.regular ? script : std::string();
}

void CheckOdbc(RunState& state, const SelfCheckSetup& setup, const LoginSettings& settings,
               Report& report) {
  const std::string database = ConnectionStringFor(state).database;
  const std::string driver = db::odbc::kDriverName;
  bool registered = true;
  std::optional<std::string> driver_problem;
  if (setup.inspect_driver) {
    const db::DriverFacts facts = setup.inspect_driver(driver);
    registered = facts.driver_registered;
    report.Ok("the ODBC driver manager reads");
    for (const std::string& place : facts.looks_in) report.Note(place);
    if (!facts.driver_registered) {
      std::string known;
      for (const std::string& name : facts.registered)
        known += (known.empty() ? "" : ", ") + Quoted(name);
      driver_problem =
          "the driver " + Quoted(driver) + " is not registered with the driver manager" +
          (known.empty() ? std::string(" (no driver is)") : " (registered: " + known + ")");
    } else if (!facts.driver_library_exists) {
      driver_problem = "the driver " + Quoted(driver) + " is registered, but its library " +
                       Quoted(facts.driver_library) + " is not there";
    } else {
      report.Ok("the driver " + Quoted(driver) + " is registered: " + facts.driver_library);
    }
  }
  // A driver the places above do not show may still be reached (a driver
  // manager with places of its own, as Wine's): the log-in, written aside,
  // decides whether that is a failure.
  std::ostringstream log_in_lines;
  Report log_in(log_in_lines);
  if (settings.server.find(':') != std::string::npos &&
      settings.server.find(',') == std::string::npos) {
    log_in.Warn("the server " + Quoted(settings.server) +
                " is written with a colon; the driver reads a port "
                "after a comma: \"host,port\"");
  }
  // "host," or "host\": the driver would read the host alone and blame it.
  bool cause_counted = driver_problem.has_value() || settings.cause_counted;
  if (const size_t cut = settings.server.find_first_of(",\\");
      cut != std::string::npos && cut + 1 == settings.server.size()) {
    log_in.Fail("the server " + Quoted(settings.server) + " has an empty " +
                (settings.server[cut] == ',' ? "port" : "instance name"));
    HintServerForms(log_in);
    cause_counted = true;
  }
  log_in.Note("connecting to " + Quoted(settings.server) + ", database " + Quoted(database) +
              " (login timeout " + std::to_string(db::odbc::kLoginTimeoutSeconds) +
              " s, query timeout " + std::to_string(db::odbc::kQueryTimeoutSeconds) + " s)");
  if (const auto stalled =
          setup.odbc_name_lookup ? setup.odbc_name_lookup(settings.server) : std::nullopt) {
    report.Append(log_in_lines.str(), log_in.verdict());
    report.Fail(stalled->finding);
    report.Hint(stalled->hint);
    return;
  }
  const std::optional<db::DatabaseFailure> failure =
      TryLogIn(state, settings, log_in, cause_counted);
  if (driver_problem && failure) {
    report.Fail(*driver_problem);
  } else if (driver_problem) {
    report.Warn(*driver_problem + ", yet the driver manager reached it");
  }
  report.Append(log_in_lines.str(), log_in.verdict());
  if (!failure || !setup.odbc_login_hint) return;
  db::odbc::LoginHintContext context;
  context.driver_name = driver;
  context.database = database;
  context.driver_registered = registered;
  context.server = settings.server;
  context.registration_script = InstalledRegistrationScript(state.services.program);
  if (const std::string hint = setup.odbc_login_hint(failure->records(), context); !hint.empty())
    report.Hint(hint);
}

}  // namespace

SelfCheckVerdict CheckInstallation(RunState& state, const SelfCheckSetup& setup,
                                   std::ostream& out) {
  Report report(out);
  report.Section("Login settings");
  // A settings file that fails is the one cause: its key is not looked into.
  std::optional<LoginSettings> settings;
  const InstalledPath& settings_place = state.services.installation.settings;
  if (settings_place.rule == PathRule::kMachineRegistry ||
      CheckSettingsFile(ShowInstalledPath(settings_place), report)) {
    settings = CheckLoginKey(state.services.registry, settings_place.path, report);
  }
  if (!settings) {
    report.Note(std::string("a run answers ") + kMissingLoginCode + " " +
                Quoted(kMissingLoginMessage));
  }

  report.Section("Program");
  CheckProgram(state, setup.encoding, report);

  if (!setup.request_folders.empty()) {
    report.Section("Request folders");
    for (const std::string& folder : setup.request_folders)
      CheckRequestFolder(state, folder, report);
  }

  if (settings) {
    const bool sandbox = db::SandboxDeskOf(settings->server).has_value();
    report.Section(sandbox ? "Database (sandbox desk)" : "Database (ODBC)");
    if (sandbox) {
      CheckSandbox(state, setup, *settings, report);
    } else {
      CheckOdbc(state, setup, *settings, report);
    }
  }
  return report.verdict();
}

int RunSelfCheck(RunState& state, const SelfCheckSetup& setup, std::ostream& out) {
  out << "Kestrelbatch " << kProjectVersion << ": what a request run of this installation needs\n";
  const int failures = CheckInstallation(state, setup, out).failures;
  out << '\n'
      << (failures == 0 ? "A request could run.\n"
                        : "A request could not run: " + std::to_string(failures) +
                              (failures == 1 ? " problem" : " problems") + " above.\n");
  return failures == 0 ? 0 : 1;
}

}  // namespace kestrel
