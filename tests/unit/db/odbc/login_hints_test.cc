/*
 * Checks the advice given when an ODBC log-in fails and the checks made on its settings.
 * OdbcLoginHint is given diagnostic records with the context of the attempt and returns one piece
 * of advice, or an empty string when it knows no cause. The other tests cover a server setting's
 * punctuation, the driver's registration and the search for a stalled name lookup. Each test
 * builds its own input, so they can run in any order.
 */
#include "db/odbc/login_hints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::db::odbc {
namespace {

using ::testing::HasSubstr;

// Number and source keep their defaults, so the hints tested here have to come from the state, the
// native number and the description.
DbError Record(const std::string& sql_state, int32_t native, const std::string& description) {
  DbError record;
  record.sql_state = sql_state;
  record.native_error = native;
  record.description = description;
  return record;
}

struct HintCase {
  const char* name;
  std::vector<DbError> records;
  // Tells two causes apart that share the words "Can't open lib": false asks for the driver to be
  // registered, true blames its library. A record with IM002 asks for registration even when this
  // is true.
  bool driver_registered;
  // When not empty, this path replaces the generic registration instructions in the hint.
  std::string registration_script;
  std::string hint;  // a part of the hint; empty: no hint at all
};

TEST(OdbcLoginHintTest, EachUsualCauseIsToldFromItsRecords) {
  // Used alone and as a second record. Alone it means that nothing answered at the server; after
  // an "Unknown host" record the more exact cause must win, so the hint speaks of the host's
  // address instead.
  const DbError cannot_connect =
      Record("08001", 0, "Unable to connect: Adaptive Server is unavailable or does not exist");
  const HintCase cases[] = {
      {"driver not registered: the generic registration",
       {Record("01000", 0, "Can't open lib 'SQL Server' : file not found")},
       false,
       "",
       "register FreeTDS's driver under the name \"SQL Server\" (a [SQL Server] section in the "
       "drivers file named above, its Driver= line naming FreeTDS's ODBC library, "
       "libtdsodbc.so)"},
      {"driver not registered: the installed script is named",
       {Record("01000", 0, "Can't open lib 'SQL Server' : file not found")},
       false,
       "/opt/kb/libexec/kestrelbatch/register-odbc-driver.sh",
       "register FreeTDS's driver under the name \"SQL Server\": "
       "/opt/kb/libexec/kestrelbatch/register-odbc-driver.sh"},
      {"driver manager says IM002",
       {Record("IM002", 0, "Data source not found")},
       true,
       "",
       "register FreeTDS's driver"},
      {"library not loadable",
       {Record("01000", 0, "Can't open lib '/x/libtdsodbc.so' : file not found")},
       true,
       "",
       "the driver's library cannot be loaded"},
      {"database refused before the login failure",
       {Record("42000", 4060, "Cannot open database \"Object\""),
        Record("42000", 18456, "Login failed for user 'kestrel'.")},
       true,
       "",
       "the server does not let this login open the database \"Object\""},
      {"login refused",
       {Record("42000", 18456, "Login failed")},
       true,
       "",
       "the server refused the login"},
      {"unknown host by FreeTDS's number",
       {Record("08001", 20013, "Unknown host machine name."), cannot_connect},
       true,
       "",
       "no address is known for the host \"db.example\": check its spelling"},
      {"unknown host by its words",
       {Record("01000", 0, "Unknown host machine name."), cannot_connect},
       true,
       "",
       "no address is known for the host \"db.example\""},
      {"timeout",
       {Record("HYT00", 0, "Login timeout expired")},
       true,
       "",
       "the server did not answer in time"},
      {"nothing listening",
       {cannot_connect},
       true,
       "",
       "nothing answered at \"db.example,1433\": check the port"},
      {"link dropped",
       {Record("08S01", 20017, "Read from the server failed")},
       true,
       "",
       "nothing answered at"},
      {"something else", {Record("42S02", 208, "Invalid object name")}, true, "", ""},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoginHintContext context;
    context.driver_name = "SQL Server";
    context.database = "Object";
    context.driver_registered = c.driver_registered;
    // The hints use this in two ways: an unknown host is named as "db.example" without the port,
    // while a server that does not answer is named in full as "db.example,1433".
    context.server = "db.example,1433";
    context.registration_script = c.registration_script;
    const std::string hint = OdbcLoginHint(c.records, context);
    // An empty expectation needs its own comparison, since HasSubstr with an empty string matches
    // every hint and would let a wrong one pass.
    if (c.hint.empty()) {
      EXPECT_EQ(hint, "");
    } else {
      EXPECT_THAT(hint, HasSubstr(c.hint));
    }
  }
}

TEST(OdbcLoginHintTest, TheHostOfAnInstanceOrPortSetting) {
  LoginHintContext context;
  context.server = "db.example\\SQLEXPRESS";
  // The closing quote and colon are part of the expected text: they prove that the instance name
  // was cut off, as "db.example\SQLEXPRESS" would not match.
  EXPECT_THAT(OdbcLoginHint({Record("08001", 20013, "Unknown host machine name.")}, context),
              HasSubstr("the host \"db.example\":"));
}

// A server written as an address, with a port or an instance, needs no name
// lookup that could stall a log-in.
// What the driver would make of a setting: a colon is no port separator, and
// a trailing separator leaves the host alone to blame.
TEST(CheckServerSettingTest, ColonAndEmptyPortOrInstance) {
  struct Case {
    std::string server;
    // Independent of the field below: "db:1433\" has both a colon taken for a separator and an
    // empty instance name, and both must be reported.
    bool misread;
    std::string incomplete;  // a part of the failure; empty: none
  };
  const Case cases[] = {
      {"db.example,1433", false, ""},
      {"db.example\\SQLEXPRESS", false, ""},
      {"db.example:1433", true, ""},
      {"db.example,", false, "has an empty port"},
      {"db.example\\", false, "has an empty instance name"},
      {"db:1433\\", true, "has an empty instance name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    const ServerSettingFindings findings = CheckServerSetting(c.server);
    // Only whether there is a finding is compared, not its wording; the text is printed when the
    // comparison fails.
    EXPECT_EQ(!findings.misread.empty(), c.misread) << findings.misread;
    if (c.incomplete.empty()) {
      EXPECT_EQ(findings.incomplete, "");
    } else {
      EXPECT_THAT(findings.incomplete, HasSubstr(c.incomplete));
    }
  }
}

TEST(DriverRegistrationProblemTest, NamesWhatIsRegisteredOrMissing) {
  // The same facts are filled in step by step, so the order of the blocks matters: each change
  // removes one problem and uncovers the next.
  DriverFacts facts;
  EXPECT_EQ(DriverRegistrationProblem(facts, "SQL Server"),
            "the driver \"SQL Server\" is not registered with the driver manager (no driver is)");
  // Other drivers are registered but the flag for the wanted one is still false, so the message
  // lists what is there, in this order.
  facts.registered = {"FreeTDS", "PostgreSQL"};
  EXPECT_EQ(DriverRegistrationProblem(facts, "SQL Server"),
            "the driver \"SQL Server\" is not registered with the driver manager (registered: "
            "\"FreeTDS\", \"PostgreSQL\")");
  // From here the list of names no longer matters; the library is looked at, and its existence
  // flag is still false.
  facts.driver_registered = true;
  facts.driver_library = "/usr/lib/libtdsodbc.so";
  EXPECT_EQ(DriverRegistrationProblem(facts, "SQL Server"),
            "the driver \"SQL Server\" is registered, but its library \"/usr/lib/libtdsodbc.so\" "
            "is not there");
  facts.driver_library_exists = true;
  EXPECT_EQ(DriverRegistrationProblem(facts, "SQL Server"), std::nullopt);
}

TEST(FindStalledNameLookupTest, AnAddressNeverStalls) {
  // The port or instance must not make an address look like a host name, and an empty setting must
  // yield no finding either.
  for (const char* server : {"127.0.0.1,1433", "127.0.0.1\\SQLEXPRESS", "127.0.0.1", ""}) {
    EXPECT_FALSE(FindStalledNameLookup(server, std::chrono::seconds(30)).has_value()) << server;
  }
}

}  // namespace
}  // namespace kestrel::db::odbc
