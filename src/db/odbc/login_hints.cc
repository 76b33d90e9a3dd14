/*
 * Turns the facts and error records of a failed or doubtful log-in into sentences an operator can
 * act on. Separate checks cover the driver's registration, the spelling of the server setting, the
 * records a log-in left behind and the time a name lookup takes. They share no state and can be
 * used in any order; only the lookup check reaches outside the process, and it may block for as
 * long as its patience allows.
 */
#include "db/odbc/login_hints.h"

#include <string_view>

#include "db/odbc/odbc_facts.h"
#include "platform/ascii_text.h"
#include "platform/date_time.h"
#include "platform/host_lookup.h"

namespace kestrel::db::odbc {

namespace {

// FreeTDS's own numbers (its records carry them as the native error).
constexpr int32_t kUnknownHostNative = 20013;

bool Mentions(const std::vector<DbError>& records, std::string_view text) {
  for (const DbError& record : records) {
    if (record.description.find(text) != std::string::npos) return true;
  }
  return false;
}

// The host part of a "host", "host,port" or "host\instance" setting.
std::string HostOf(const std::string& server) {
  // Without a separator find_first_of gives npos and substr keeps the whole setting; "db1,1433"
  // and "db1\main" both give "db1".
  return server.substr(0, server.find_first_of(",\\"));
}

}  // namespace

// Registration is tested before the library, because the library's path is only looked up for a
// registered driver and would otherwise be reported as an empty name.
std::optional<std::string> DriverRegistrationProblem(const DriverFacts& facts,
                                                     const std::string& driver_name) {
  if (!facts.driver_registered) {
    std::string known;
    for (const std::string& name : facts.registered)
      known += (known.empty() ? "" : ", ") + Quoted(name);
    return "the driver " + Quoted(driver_name) + " is not registered with the driver manager" +
           (known.empty() ? std::string(" (no driver is)") : " (registered: " + known + ")");
  }
  if (!facts.driver_library_exists) {
    return "the driver " + Quoted(driver_name) + " is registered, but its library " +
           Quoted(facts.driver_library) + " is not there";
  }
  return std::nullopt;
}

ServerSettingFindings CheckServerSetting(const std::string& server) {
  ServerSettingFindings findings;
  // A comma anywhere silences this finding, since the setting then already has the separator the
  // driver reads: "db1:1433" is reported, "db1:1433,1433" is not.
  if (server.find(':') != std::string::npos && server.find(',') == std::string::npos) {
    findings.misread = "the server " + Quoted(server) +
                       " is written with a colon; the driver reads a port after a comma: "
                       "\"host,port\"";
  }
  // Only a separator that ends the setting counts: in "db1," the cut is at 3 and the size is 4, so
  // the port is empty, while "db1,1433" passes.
  if (const size_t cut = server.find_first_of(",\\");
      cut != std::string::npos && cut + 1 == server.size()) {
    findings.incomplete = "the server " + Quoted(server) + " has an empty " +
                          (server[cut] == ',' ? "port" : "instance name");
  }
  return findings;
}

// Tests run in order and the first match wins, so specific causes must stay ahead of general ones.
// An empty result means that no record was recognised.
std::string OdbcLoginHint(const std::vector<DbError>& records, const LoginHintContext& context) {
  // unixODBC takes a driver name it does not know for a library's file name:
  // "Can't open lib 'SQL Server' : file not found".
  if (!context.driver_registered || HasRecord(records, "IM002", 0)) {
    return "register FreeTDS's driver under the name " + Quoted(context.driver_name) +
           (context.registration_script.empty()
                ? " (a [" + context.driver_name +
                      "] section in the drivers file named above, its Driver= line naming "
                      "FreeTDS's ODBC library, libtdsodbc.so)"
                : ": " + context.registration_script);
  }
  if (HasRecord(records, "IM003", 0) || Mentions(records, "open lib")) {
    return "the driver's library cannot be loaded: check the Driver= line of its registration";
  }
  // Stands before the login test because SQL Server commonly reports a login failure along with a
  // database it cannot open, and the user's credentials would then be blamed wrongly.
  if (HasRecord(records, "", kServerCannotOpenDatabase)) {
    return "the server does not let this login open the database " + Quoted(context.database) +
           ": check that it exists and that the login is a user of it";
  }
  if (HasRecord(records, "28000", kServerLoginFailed)) {
    return "the server refused the login: check \"User\" and \"Password\" and that the login may "
           "connect";
  }
  // Must precede the connection test at the end, which would send the reader to check the port of
  // a host that has no address.
  if (HasRecord(records, "", kUnknownHostNative) || Mentions(records, "Unknown host")) {
    return "no address is known for the host " + Quoted(HostOf(context.server)) +
           ": check its spelling and the machine's name service (DNS, /etc/hosts)";
  }
  if (HasRecord(records, "HYT00", 0)) {
    return "the server did not answer in time: check the host, the port and any firewall between";
  }
  // The broadest test comes last: these states only say that the link could not be made or was
  // lost, so they are read this way once nothing more exact has matched.
  if (HasRecord(records, "08001", 0) || HasRecord(records, "08S01", 0)) {
    return "nothing answered at " + Quoted(context.server) +
           ": check the port (written \"host,port\") and that the server listens there";
  }
  return {};
}

// Looks up only the host part of the setting and words the outcome. The time is measured around
// the call, so the finding quotes the wait that really took place, not the patience given.
std::optional<StalledLookup> FindStalledNameLookup(const std::string& server,
                                                   std::chrono::milliseconds patience) {
  const std::string host = HostOf(server);
  // A setting such as ",1433" has no host to look up.
  if (host.empty()) return std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  const HostLookup lookup = LookUpHost(host, patience);
  const std::string waited = SecondsText(std::chrono::steady_clock::now() - started, 1) + " s";
  std::string finding;
  if (lookup.outcome == HostLookupOutcome::kNoAnswer) {
    finding = "the name lookup of " + Quoted(host) + " gave no answer in " + waited +
              ", the whole time a log-in has: a log-in, which looks the name up first, runs out "
              "of time before it reaches the server";
  } else if (lookup.outcome == HostLookupOutcome::kFailed) {
    finding = "the name lookup of " + Quoted(host) + " failed after " + waited + ": " +
              lookup.detail + "; a log-in cannot reach the server";
  } else {
    // Any other outcome is no finding, even if the answer took nearly all of the patience.
    return std::nullopt;
  }
  return StalledLookup{finding, "name resolution, not the server, is where the time goes: check " +
                                    NameServiceSettings(host) +
                                    "; or write the server's address in \"Server\""};
}

// Waits as long as a log-in may take, its timeout plus the wall-clock margin, which is what makes
// the phrase "the whole time a log-in has" in the finding accurate.
std::optional<StalledLookup> FindStalledNameLookup(const std::string& server) {
  return FindStalledNameLookup(
      server, std::chrono::seconds(kLoginTimeoutSeconds + kWallClockMarginSeconds));
}

}  // namespace kestrel::db::odbc
