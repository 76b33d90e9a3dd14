#include "main/self_check.h"

#include <chrono>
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
#include "platform/date_time.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/file_diagnosis.h"
#include "platform/file_registry.h"
#include "platform/installed_paths.h"
#include "run/database_connection.h"
#include "run/log_file.h"
#include "run/login_settings.h"
#include "run/response_file.h"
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

const std::string kLoginKeyName = LoginKeyFullName();

// The free space where `what` at `path` lives: a failure when writes would
// fail, a warning when little is left.
void CheckFreeSpace(const std::string& what, const std::string& path, Report& report) {
  const std::optional<SpaceDiagnosis> low = LowFreeSpace(what, path);
  if (!low) return;
  if (low->full) {
    report.Fail(low->finding);
  } else {
    report.Warn(low->finding);
  }
  report.Hint(low->fix);
}

// The settings file itself: there, readable, private, well-formed. True when
// a run reads its key; a false answer has counted its one failure.
bool CheckSettingsFile(const ShownPath& file, Report& report) {
  const SettingsFileDiagnosis diagnosis = DiagnoseSettingsFile(file.path);
  if (diagnosis.refused) {
    report.Fail(diagnosis.finding);
  } else {
    report.Ok("settings file " + file.path + " is read");
  }
  report.Note("chosen: " + file.rule);
  if (!diagnosis.refused && !diagnosis.finding.empty()) report.Warn(diagnosis.finding);
  if (!diagnosis.hint.empty()) report.Hint(diagnosis.hint);
  return !diagnosis.refused;
}

struct LoginSettings {
  std::string user;
  std::string password;
  std::string server;
  // A problem was counted that a log-in would only repeat (the example's
  // placeholder password).
  bool cause_counted = false;
};

// One value of the login key: found, its type, and the text a run takes.
std::string CheckLoginValue(Registry& registry, RegistryKey key, const std::string& name,
                            Report& report) {
  LoginValueDiagnosis value = DiagnoseLoginValue(registry, key, name);
  if (value.refused) {
    report.Fail(value.finding);
  } else {
    report.Ok(value.finding);
  }
  if (!value.hint.empty()) report.Hint(value.hint);
  return std::move(value.text);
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
  if (const std::optional<BroadKeyReaders> readers =
          settings_file.empty() ? FindBroadKeyReaders() : std::nullopt) {
    report.Warn(readers->finding);
    report.Hint(readers->fix);
  }
  LoginSettings settings;
  settings.user = CheckLoginValue(registry, key, kUserValueName, report);
  settings.password = CheckLoginValue(registry, key, kPasswordValueName, report);
  settings.server = CheckLoginValue(registry, key, kServerValueName, report);
  registry.CloseKey(key);
  if (settings.user.empty() || settings.password.empty() || settings.server.empty())
    return std::nullopt;
  settings.cause_counted = settings.password == kExamplePassword;
  return settings;
}

// A file that records runs (`what`: the log, the run journal) must take a
// line, on a file system with room for it. `fault` is the file system's
// diagnosis; `unrecorded` tells what a failure costs beyond its words.
void CheckRecordFile(const std::optional<AppendFault>& fault, const std::string& what,
                     const InstalledPath& located, std::string_view unrecorded, bool tell_new,
                     Report& report) {
  const ShownPath shown = ShowInstalledPath(located);
  if (fault) {
    const AppendDiagnosis problem = WhyCannotAppend(*fault, what, shown.path, located.variable);
    report.Fail(problem.why + std::string(unrecorded));
    report.Note("chosen: " + shown.rule);
    report.Hint(problem.fix);
    return;
  }
  const bool is_new = tell_new && !InspectFileAccess(shown.path).exists;
  report.Ok(what + " " + shown.path +
            (is_new ? " does not exist yet and can be created" : " can be written"));
  report.Note("chosen: " + shown.rule);
  CheckFreeSpace(what, shown.path, report);
}

// The log a run appends to, and the journal when one is kept.
void CheckRunFiles(RunState& state, Report& report) {
  report.Note("checked for the account " + CurrentAccountName());
  CheckRecordFile(LogFileFault(state), "log", state.services.installation.log, "", true, report);
  const InstalledPath& journal = state.services.installation.journal;
  if (journal.rule == PathRule::kNone) {
    report.Ok(std::string("run journal not kept (") + journal.variable.data() + " names one)");
    return;
  }
  // Runs would go on, but monitoring would lose every record.
  CheckRecordFile(state.services.files.InspectAppend(ShowInstalledPath(journal).path),
                  "run journal", journal, "; runs would go unrecorded", false, report);
}

// A folder requests are answered in.
void CheckRequestFolder(RunState& state, const std::string& folder, Report& report) {
  const AnswerFolderDiagnosis diagnosis = DiagnoseAnswerFolder(state, folder);
  if (diagnosis.refused) {
    report.Fail(diagnosis.finding);
    report.Hint(diagnosis.hint);
    return;
  }
  report.Ok("request folder " + folder + " takes answers");
  if (!diagnosis.finding.empty()) {
    report.Warn(diagnosis.finding);
    report.Hint(diagnosis.hint);
  }
  CheckFreeSpace("request folder", folder, report);
}

void CheckProgram(RunState& state, const TextEncoding& encoding, Report& report) {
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
  return SecondsText(elapsed, 2) + " s";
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
    report.Fail("desk " + desk + " cannot be reached" + SystemWordsAside(access));
    return;
  }
  if (!access.exists) {
    report.Fail("desk " + desk + " does not exist");
    report.Hint("create it with: kestrel-sandbox create " + desk);
    return;
  }
  if (!access.regular || !access.readable || !access.writable) {
    report.Fail("desk " + desk + " is not a file this user can read and write" +
                SystemWordsAside(access));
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
    driver_problem = db::odbc::DriverRegistrationProblem(facts, driver);
    if (!driver_problem) {
      report.Ok("the driver " + Quoted(driver) + " is registered: " + facts.driver_library);
    }
  }
  // A driver the places above do not show may still be reached (a driver
  // manager with places of its own, as Wine's): the log-in, written aside,
  // decides whether that is a failure.
  std::ostringstream log_in_lines;
  Report log_in(log_in_lines);
  const db::odbc::ServerSettingFindings server = db::odbc::CheckServerSetting(settings.server);
  if (!server.misread.empty()) log_in.Warn(server.misread);
  bool cause_counted = driver_problem.has_value() || settings.cause_counted;
  if (!server.incomplete.empty()) {
    log_in.Fail(server.incomplete);
    log_in.Hint(ServerSettingForms());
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
  if (const std::string& script = state.services.installation.driver_registration_script;
      InspectFileAccess(script).regular) {
    context.registration_script = script;
  }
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
