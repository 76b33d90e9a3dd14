#include "main/self_check.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "db/backend.h"
#include "db/connection_string.h"
#include "db/db_error.h"
#include "kestrel_version.h"
#include "platform/file_access.h"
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

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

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

const std::string kLoginKeyName = std::string("HKEY_LOCAL_MACHINE\\") + kLoginSettingsKey;

// " (PATH: the system's words)" when the platform said why a file cannot be
// used, else nothing.
std::string Because(const FileAccess& access) {
  return access.problem.empty() ? std::string() : " (" + access.problem + ")";
}

// The settings file itself: there, readable, well-formed, private.
void CheckSettingsFile(const std::string& path, Report& report) {
  const FileAccess access = InspectFileAccess(path);
  if (!access.exists) {
    report.Fail("settings file " + path + " does not exist" + Because(access));
    report.Hint("write it in the registry export format with the key [" + kLoginKeyName +
                "] and the values \"User\", \"Password\" and \"Server\" (see the README)");
    return;
  }
  if (!access.regular) {
    report.Fail("settings file " + path + " is not a regular file");
    return;
  }
  if (!access.readable) {
    report.Fail("settings file " + path + " cannot be read by this user" + Because(access));
    return;
  }
  if (const std::optional<RegistryExportError> fault = RegistryFileFault(path)) {
    report.Fail("settings file " + path +
                (fault->line > 0 ? " is malformed at line " + std::to_string(fault->line) + ": "
                                 : std::string(" is not a registry export file: ")) +
                fault->reason + "; a run reads it as if the key were missing");
    report.Hint(
        "the first line must be \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"; values "
        "are "
        "written \"Name\"=\"text\" with \\\\ and \\\" escaped");
    return;
  }
  report.Ok("settings file " + path + " is read");
  if (access.others_can_read || access.others_can_write) {
    report.Warn(
        std::string("its group or others can ") +
        (access.others_can_write ? (access.others_can_read ? "read and write" : "write") : "read") +
        " the settings file, which holds the database password");
    report.Hint("let only the account that runs Kestrelbatch read it: chmod 600 " + path);
  }
}

struct LoginSettings {
  std::string user;
  std::string password;
  std::string server;
};

// One value of the login key: found, its type, and the text a run takes.
std::string CheckLoginValue(Registry& registry, RegistryKey key, const std::string& name,
                            bool secret, Report& report) {
  uint32_t type = kRegNone;
  uint32_t size = 0;
  if (registry.QueryValueEx(key, name, &type, nullptr, &size) != kErrorSuccess) {
    report.Fail("value " + Quoted(name) + " not found");
    return {};
  }
  if (type != kRegSz && type != kRegDword) {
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
std::optional<LoginSettings> CheckLoginKey(Registry& registry, Report& report) {
  RegistryKey key = 0;
  if (registry.OpenKeyEx(kHkeyLocalMachine, kLoginSettingsKey, 0, kKeyRead, &key) !=
      kErrorSuccess) {
    report.Fail("key " + kLoginKeyName + " not found");
    return std::nullopt;
  }
  report.Ok("key " + kLoginKeyName + " found");
  LoginSettings settings;
  settings.user = CheckLoginValue(registry, key, "User", false, report);
  settings.password = CheckLoginValue(registry, key, "Password", true, report);
  settings.server = CheckLoginValue(registry, key, "Server", false, report);
  registry.CloseKey(key);
  if (settings.user.empty() || settings.password.empty() || settings.server.empty())
    return std::nullopt;
  return settings;
}

void CheckProgram(const RunState& state, const TextEncoding& encoding, Report& report) {
  report.Ok("program directory " + state.ProgramDirectory());
  const std::string log = LogFilePath(state);
  const FileAccess access = InspectFileAccess(log);
  if (access.exists && access.regular && access.writable) {
    report.Ok("log " + log + " can be written");
  } else if (!access.exists && access.writable) {
    report.Ok("log " + log + " does not exist yet and can be created");
  } else {
    report.Warn("log " + log + " cannot be written by this user" + Because(access) +
                "; runs go on but leave no trace");
  }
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

bool MentionsText(const db::DatabaseFailure& failure, std::string_view text) {
  for (const db::DbError& record : failure.records()) {
    if (record.description.find(text) != std::string::npos) return true;
  }
  return false;
}

// The usual causes of a refused ODBC connection, told from its records. A
// database the login may not open also fails the login itself (4060, then
// 18456), so it is looked for first.
void HintAtOdbcCause(const db::DatabaseFailure& failure, const LoginSettings& settings,
                     bool driver_registered, Report& report) {
  // unixODBC takes a driver name it does not know for a library's file name:
  // "Can't open lib 'SQL Server' : file not found".
  if (!driver_registered || HasRecord(failure, "IM002", 0)) {
    report.Hint(
        "register FreeTDS's driver under the name \"SQL Server\" (scripts/register-odbc-driver.sh, "
        "or a [SQL Server] section in the drivers file named above)");
  } else if (HasRecord(failure, "IM003", 0) || MentionsText(failure, "open lib")) {
    report.Hint(
        "the driver's library cannot be loaded: check the Driver= line of its registration");
  } else if (HasRecord(failure, "", 4060)) {
    report.Hint(
        "the server does not let this login open the database \"Object\": check that it exists and "
        "that the login is a user of it");
  } else if (HasRecord(failure, "28000", 18456)) {
    report.Hint(
        "the server refused the login: check \"User\" and \"Password\" and that the login may "
        "connect");
  } else if (HasRecord(failure, "HYT00", 0)) {
    report.Hint(
        "the server did not answer in time: check the host, the port and any firewall between");
  } else if (HasRecord(failure, "08001", 0) || HasRecord(failure, "08S01", 0)) {
    report.Hint(
        "nothing answered at " + Quoted(settings.server) +
        ": check the host name and port (written \"host,port\") and that the server listens there");
  }
}

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
  return text;
}

// Opens the database as a run does and closes it again at once. Returns the
// failure, whose records it has shown, when the log-in does not succeed.
std::optional<db::DatabaseFailure> TryLogIn(RunState& state, const LoginSettings& settings,
                                            Report& report) {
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
    report.Fail("the log-in as " + settings.user + " failed after " +
                Seconds(std::chrono::steady_clock::now() - started) + ":");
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

void CheckOdbc(RunState& state, const SelfCheckSetup& setup, const LoginSettings& settings,
               Report& report) {
  const std::string driver = "SQL Server";
  bool registered = true;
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
    } else if (!facts.driver_library_exists) {
      report.Fail("the driver " + Quoted(driver) + " is registered, but its library " +
                  Quoted(facts.driver_library) + " is not there");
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
  report.Note("connecting to " + Quoted(settings.server) +
              ", database \"Object\" (login timeout 15 s, query timeout 30 s)");
  if (const std::optional<db::DatabaseFailure> failure = TryLogIn(state, settings, report)) {
    HintAtOdbcCause(*failure, settings, registered, report);
  }
}

}  // namespace

int RunSelfCheck(RunState& state, const SelfCheckSetup& setup, std::ostream& out) {
  Report report(out);
  out << "Kestrelbatch " << kProjectVersion << ": what a request run of this installation needs\n";

  report.Section("Login settings");
  if (!setup.settings_file.empty()) CheckSettingsFile(setup.settings_file, report);
  const std::optional<LoginSettings> settings = CheckLoginKey(state.services.registry, report);
  if (!settings) {
    report.Note("a run answers 50002 \"Some or all database login information is missing.\"");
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
