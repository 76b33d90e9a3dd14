#include "main/self_check.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "db/backend.h"
#include "db/connection_string.h"
#include "db/db_error.h"
#include "db/odbc/odbc_backend.h"
#include "kestrel_version.h"
#include "main/shown_path.h"
#include "platform/ascii_text.h"
#include "platform/file_access.h"
#include "platform/file_registry.h"
#include "platform/installed_paths.h"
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
  void Warn(std::string_view text) { Line("WARN", text); }
  void Fail(std::string_view text) {
    ++failures_;
    Line("FAIL", text);
  }
  void Hint(std::string_view text) { Line("hint", text); }
  void Note(std::string_view text) { Line("", text); }

  int failures() const { return failures_; }

 private:
  void Line(std::string_view verdict, std::string_view text) {
    out_ << "  " << verdict << std::string(6 - verdict.size(), ' ') << text << '\n' << std::flush;
  }

  std::ostream& out_;
  int failures_ = 0;
};

// Characters of UTF-8 text (bytes that do not continue a sequence).
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

const char* TypeName(uint32_t type) {
  switch (type) {
    case kRegSz:
      return "REG_SZ";
    case kRegExpandSz:
      return "REG_EXPAND_SZ";
    case kRegBinary:
      return "REG_BINARY";
    case kRegDword:
      return "REG_DWORD";
    case kRegMultiSz:
      return "REG_MULTI_SZ";
    default:
      return "an unusual type";
  }
}

const std::string kLoginKeyName = LoginKeyFullName();

// " (PATH: the system's words)" when the platform said why a file cannot be
// used, else nothing.
std::string Because(const FileAccess& access) {
  return access.problem.empty() ? std::string() : " (" + access.problem + ")";
}

std::string ModeText(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Why a run cannot append to the log (or journal) at `path`, and the fix;
// nullopt when it can. Permission problems say so, with the file's owner and
// the account the check runs as.
struct Unusable {
  std::string why;
  std::string fix;
};

std::optional<Unusable> WhyCannotAppend(const std::string& what, const std::string& path,
                                        std::string_view variable) {
  const FileAccess access = InspectFileAccess(path);
  const std::string account = CurrentAccountName();
  const std::string elsewhere =
      "name a file the account " + account + " may write with " + std::string(variable);
  if (access.blocked) {
    return Unusable{what + " " + path + ": permission denied" + Because(access),
                    "let the account " + account + " reach the folder, or " + elsewhere};
  }
  if (access.exists && !access.regular) {
    return Unusable{what + " " + path + " is " + access.kind + ", not a regular file",
                    "remove it, or " + elsewhere};
  }
  if (access.exists && !access.writable) {
    // Where the platform knows the owner, a refusal names it and the mode.
    const bool refused_by_owner =
        !access.owner.empty() && access.problem.find("Permission denied") != std::string::npos;
    return Unusable{refused_by_owner ? what + " " + path + ": permission denied: it belongs to " +
                                           access.owner + " (mode " + ModeText(access.mode) +
                                           "), and this account (" + account + ") may not write it"
                                     : what + " " + path + " cannot be written by this account (" +
                                           account + ")" + Because(access),
                    "chown " + account + " " + path + ", or " + elsewhere};
  }
  if (!access.exists && !access.writable) {
    return Unusable{what + " " + path + " cannot be created by this account (" + account + ")" +
                        Because(access),
                    "let the account " + account + " write its folder, or " + elsewhere};
  }
  return std::nullopt;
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
  if (access.others_can_read) {
    report.Warn(
        "its group or others can read the settings file, which holds the database password");
    report.Hint("let only the account that runs Kestrelbatch read it: chmod 600 " + path);
  }
  return true;
}

struct LoginSettings {
  std::string user;
  std::string password;
  std::string server;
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
    report.Fail("value " + Quoted(name) + " is of type " + TypeName(type) +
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
  } else if (secret) {
    report.Ok("value " + Quoted(name) + " is " + kind + ", set, " +
              std::to_string(CharacterCount(text)) + " characters");
  } else {
    report.Ok("value " + Quoted(name) + " is " + kind + ": " + text);
  }
  return text;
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
  LoginSettings settings;
  settings.user = CheckLoginValue(registry, key, kUserValueName, false, report);
  settings.password = CheckLoginValue(registry, key, kPasswordValueName, true, report);
  settings.server = CheckLoginValue(registry, key, kServerValueName, false, report);
  registry.CloseKey(key);
  if (settings.user.empty() || settings.password.empty() || settings.server.empty())
    return std::nullopt;
  return settings;
}

// The log a run appends to, and the journal when one is kept.
void CheckRunFiles(const InstallationPaths& installation, Report& report) {
  const InstalledPath& log = installation.log;
  const ShownPath shown_log = ShowInstalledPath(log);
  if (const std::optional<Unusable> problem =
          WhyCannotAppend("log", shown_log.path, log.variable)) {
    report.Fail(problem->why);
    report.Note("chosen: " + shown_log.rule);
    report.Hint(problem->fix);
  } else {
    report.Ok("log " + shown_log.path +
              (InspectFileAccess(shown_log.path).exists
                   ? " can be written"
                   : " does not exist yet and can be created"));
    report.Note("chosen: " + shown_log.rule);
  }

  const InstalledPath& journal = installation.journal;
  if (journal.rule == PathRule::kNone) {
    report.Ok(std::string("run journal not kept (") + journal.variable.data() + " names one)");
    return;
  }
  const ShownPath shown_journal = ShowInstalledPath(journal);
  if (const std::optional<Unusable> problem =
          WhyCannotAppend("run journal", shown_journal.path, journal.variable)) {
    report.Warn(problem->why + "; runs go on, unrecorded");
    report.Note("chosen: " + shown_journal.rule);
    report.Hint(problem->fix);
  } else {
    report.Ok("run journal " + shown_journal.path + " can be written");
    report.Note("chosen: " + shown_journal.rule);
  }
}

void CheckProgram(const RunState& state, const TextEncoding& encoding, Report& report) {
  report.Ok("program directory " + state.ProgramDirectory());
  CheckRunFiles(state.services.installation, report);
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

bool HasRecord(const db::DatabaseFailure& failure, std::string_view sql_state,
               int32_t native_error) {
  for (const db::DbError& record : failure.records()) {
    if (record.sql_state == sql_state || (native_error != 0 && record.native_error == native_error))
      return true;
  }
  return false;
}

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
  return text;
}

// Opens the database as a run does and closes it again at once. Returns the
// failure, whose records it has shown, when the log-in does not succeed. A
// failure that follows from a cause already counted is shown, not counted.
std::optional<db::DatabaseFailure> TryLogIn(RunState& state, const LoginSettings& settings,
                                            Report& report, bool cause_counted = false) {
  db::ConnectionString cs;
  cs.uid = settings.user;
  cs.password = settings.password;
  cs.server = settings.server;
  const auto started = std::chrono::steady_clock::now();
  try {
    state.services.open_database(cs).reset();
    report.Ok("logged in as " + settings.user + " in " +
              Seconds(std::chrono::steady_clock::now() - started));
    return std::nullopt;
  } catch (const db::DatabaseFailure& failure) {
    const std::string text = "the log-in as " + settings.user + " failed after " +
                             Seconds(std::chrono::steady_clock::now() - started) + ":";
    if (cause_counted) {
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
  const std::optional<db::DatabaseFailure> failure = TryLogIn(state, settings, report);
  if (!failure) return;
  if (HasRecord(*failure, "", 4060)) {
    report.Fail(desk + " is not a sandbox desk");
    report.Hint("point \"Server\" at a desk made by kestrel-sandbox create");
  } else if (HasRecord(*failure, "", 18456)) {
    report.Hint(
        "the desk refused the login: check \"User\" and \"Password\" against the desk's logins "
        "(kestrel-sandbox add-login)");
  }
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
  const db::ConnectionString run_defaults;
  const std::string driver = db::odbc::kDriverName;
  bool registered = true;
  bool driver_failed = false;
  if (setup.inspect_driver) {
    const db::DriverFacts facts = setup.inspect_driver(driver);
    registered = facts.driver_registered;
    report.Ok("the ODBC driver manager reads");
    for (const std::string& place : facts.looks_in) report.Note(place);
    if (!facts.driver_registered) {
      std::string known;
      for (const std::string& name : facts.registered)
        known += (known.empty() ? "" : ", ") + Quoted(name);
      report.Fail(
          "the driver " + Quoted(driver) + " is not registered with the driver manager" +
          (known.empty() ? std::string(" (no driver is)") : " (registered: " + known + ")"));
      driver_failed = true;
    } else if (!facts.driver_library_exists) {
      report.Fail("the driver " + Quoted(driver) + " is registered, but its library " +
                  Quoted(facts.driver_library) + " is not there");
      driver_failed = true;
    } else {
      report.Ok("the driver " + Quoted(driver) + " is registered: " + facts.driver_library);
    }
  }
  if (settings.server.find(':') != std::string::npos &&
      settings.server.find(',') == std::string::npos) {
    report.Warn("the server " + Quoted(settings.server) +
                " is written with a colon; the driver reads a port "
                "after a comma: \"host,port\"");
  }
  report.Note("connecting to " + Quoted(settings.server) + ", database " +
              Quoted(run_defaults.database) + " (login timeout " +
              std::to_string(db::odbc::kLoginTimeoutSeconds) + " s, query timeout " +
              std::to_string(db::odbc::kQueryTimeoutSeconds) + " s)");
  const std::optional<db::DatabaseFailure> failure =
      TryLogIn(state, settings, report, driver_failed);
  if (!failure || !setup.odbc_login_hint) return;
  db::odbc::LoginHintContext context;
  context.driver_name = driver;
  context.database = run_defaults.database;
  context.driver_registered = registered;
  context.server = settings.server;
  context.registration_script = InstalledRegistrationScript(state.services.program);
  if (const std::string hint = setup.odbc_login_hint(failure->records(), context); !hint.empty())
    report.Hint(hint);
}

}  // namespace

int RunSelfCheck(RunState& state, const SelfCheckSetup& setup, std::ostream& out) {
  Report report(out);
  out << "Kestrelbatch " << kProjectVersion << ": what a request run of this installation needs\n";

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

  if (settings) {
    const bool sandbox = db::SandboxDeskOf(settings->server).has_value();
    report.Section(sandbox ? "Database (sandbox desk)" : "Database (ODBC)");
    if (sandbox) {
      CheckSandbox(state, setup, *settings, report);
    } else {
      CheckOdbc(state, setup, *settings, report);
    }
  }

  out << '\n'
      << (report.failures() == 0
              ? "A request could run.\n"
              : "A request could not run: " + std::to_string(report.failures()) +
                    (report.failures() == 1 ? " problem" : " problems") + " above.\n");
  return report.failures() == 0 ? 0 : 1;
}

}  // namespace kestrel
