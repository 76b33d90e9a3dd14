/*
 * Checks the way from login settings to an open database connection: the ODBC text of a connection
 * string, the log-in step, the mapping of driver errors to HRESULT numbers, and the error list a
 * connection keeps. The tests work on a TestRun, whose state carries the settings, the connection
 * and the response lines, and whose fake database records what was opened and plays queued
 * failures and answers. A log-in test creates the connection first, then fills UserId, Password
 * and ServerName, then calls ConnectToDatabase.
 */
#include "run/database_connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/connection_string.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;

TEST(ConnectionStringTest, NamesTheFixedDatabaseAndDriver) {
  const db::ConnectionString cs;
  EXPECT_EQ(cs.database, "Object");
  EXPECT_EQ(cs.driver, "{SQL Server}");
}

TEST(ConnectionStringTest, OdbcFormQuotesValuesThatCouldAddKeys) {
  struct Case {
    std::string value;
    std::string sent;
  };
  // A value goes into braces when it holds a semicolon or a brace, or starts or ends with a blank.
  // A closing brace inside is doubled, so x}y is sent as {x}}y}. A blank in the middle or an empty
  // value needs no braces.
  for (const Case& c : {Case{"plain", "plain"}, Case{"a;DATABASE=master", "{a;DATABASE=master}"},
                        Case{"x}y", "{x}}y}"}, Case{"{z", "{{z}"}, Case{" pad", "{ pad}"},
                        Case{"pad ", "{pad }"}, Case{"in side", "in side"}, Case{"", ""}}) {
    EXPECT_EQ(db::OdbcAttributeValue(c.value), c.sent) << c.value;
  }
  db::ConnectionString cs;
  cs.uid = "u";
  cs.password = "p;w";
  cs.server = "127.0.0.1,14330";
  // Without the braces the semicolon in the password would end PWD after the p. The comma before
  // the port needs no quoting.
  EXPECT_EQ(cs.OdbcText(),
            "DRIVER={SQL Server};SERVER=127.0.0.1,14330;DATABASE=Object;UID=u;PWD={p;w};");
}

struct MissingCase {
  const char* user;
  const char* password;
  const char* server;
};

TEST(ConnectToDatabaseTest, RefusesWithoutTryingWhenASettingIsEmpty) {
  // Each setting is left empty once on its own, then the three together.
  for (const MissingCase& c : {MissingCase{"u", "", "s"}, MissingCase{"", "p", "s"},
                               MissingCase{"u", "p", ""}, MissingCase{"", "", ""}}) {
    TestRun run;
    run.CreateConnection();
    run.state.UserId = c.user;
    run.state.Password = c.password;
    run.state.ServerName = c.server;
    EXPECT_FALSE(ConnectToDatabase(run.state));
    // No log-in was tried, so 50002 and its text come from the program's own check and not from a
    // server.
    EXPECT_TRUE(run.database.opened.empty());
    EXPECT_THAT(
        run.Output(),
        ElementsAre("REQUEST_RETURN_CODE|1|1|50002",
                    "REQUEST_ERROR_MSG|1|1|Some or all database login information is missing."));
    // The line names user and server but not the password. When both names are filled, as in the
    // first case, the reader can tell that the password is what is missing.
    EXPECT_EQ(run.LogMessages().back(),
              std::string("Some or all database login information is missing.|UserId := ") +
                  c.user + "|Server Name := " + c.server);
  }
}

TEST(ConnectToDatabaseTest, BlankPasswordCountsAsPresentAndIsSentUnchanged) {
  TestRun run;
  run.CreateConnection();
  run.state.UserId = "u";
  // Three blanks: the check asks only for emptiness and does not trim.
  run.state.Password = "   ";
  run.state.ServerName = "s";
  EXPECT_TRUE(ConnectToDatabase(run.state));
  ASSERT_EQ(run.database.opened.size(), 1u);
  EXPECT_EQ(run.database.opened[0].password, "   ");
  EXPECT_TRUE(run.state.DbConnection->IsOpen());
  // The password is wiped from the state once the log-in was tried, here after success and below
  // after a refusal. What was sent can be seen only in the recorded connection string.
  EXPECT_EQ(run.state.Password, "") << "kept past the log-in";
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("ConnectToDatabase() called.", "UserId := u", "Password := ",
                          "Server := s", "ADO Connection String.|UserId := u|Server Name := s"));
}

TEST(ConnectToDatabaseTest, RefusedLoginIsReportedWithoutThePassword) {
  TestRun run;
  run.CreateConnection();
  run.state.UserId = "sa";
  run.state.Password = "wrong-pass";
  run.state.ServerName = "s";
  // The failure brings two records. The response quotes the first, so their order matters, while
  // the connection keeps both.
  run.database.open_failure = {ServerError(18456, "Login failed for user 'sa'."),
                               db::DbError{db::kHresultFail, "Unable to connect to data source",
                                           "[FreeTDS][SQL Server]", "08001", 0}};
  EXPECT_FALSE(ConnectToDatabase(run.state));
  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|-2147217843",
                                        "REQUEST_ERROR_MSG|1|1|Login failed for user 'sa'.",
                                        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase"));
  EXPECT_EQ(run.state.DbConnection->Errors().size(), 2u);
  EXPECT_FALSE(run.state.DbConnection->IsOpen());
  EXPECT_EQ(run.state.Password, "") << "kept past the log-in";
  for (const std::string& line : run.LogMessages()) {
    EXPECT_EQ(line.find("wrong-pass"), std::string::npos) << line;
  }
}

TEST(HresultForTest, ServerNumberFirstThenSqlState) {
  // With the last argument true, 18456 means a refused log-in even under SQLSTATE 42000, and other
  // numbers such as 2812 give the general server error. With it false the SQLSTATE picks the
  // result, and 08001, 08S01 and HY000 end as kHresultFail.
  EXPECT_EQ(db::HresultFor("42000", 18456, true), db::kHresultLoginFailed);
  EXPECT_EQ(db::HresultFor("28000", 0, false), db::kHresultLoginFailed);
  EXPECT_EQ(db::HresultFor("HYT00", 0, false), db::kHresultTimeout);
  EXPECT_EQ(db::HresultFor("22001", 0, false), db::kHresultTruncation);
  EXPECT_EQ(db::HresultFor("08S01", 20017, false), db::kHresultFail);
  EXPECT_EQ(db::HresultFor("08001", 0, false), db::kHresultFail);
  EXPECT_EQ(db::HresultFor("42000", 2812, true), db::kHresultServerError);
  EXPECT_EQ(db::HresultFor("HY000", 50000, true), db::kHresultServerError);
  EXPECT_EQ(db::HresultFor("HY000", 20017, false), db::kHresultFail);
}

TEST(ConnectionTest, ErrorCollectionIsReplacedOnlyByTheNextFailure) {
  TestRun run;
  run.Connect();
  // Three answers are queued under one name and used up in order, one for each Execute: two
  // errors, success, one error.
  run.database.AddAnswer("_P",
                         {{}, {}, {ServerError(50000, "first"), ServerError(50001, "second")}});
  run.database.AddAnswer("_P", {});
  run.database.AddAnswer("_P", {{}, {}, {ServerError(2812, "third")}});
  std::vector<db::Parameter> none;
  EXPECT_THROW(run.state.DbConnection->Execute("_P", none), RunError);
  EXPECT_EQ(run.state.DbConnection->Errors().size(), 2u);
  run.state.DbConnection->Execute("_P", none);
  // The success in between does not clear the list, so a caller has to go by the exception and not
  // by the list's size.
  EXPECT_EQ(run.state.DbConnection->Errors().size(), 2u);
  try {
    // If this call did not throw, the list would still hold two records and the size check below
    // would fail.
    run.state.DbConnection->Execute("_P", none);
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), db::kHresultServerError);
    EXPECT_EQ(e.description(), "third");
  }
  ASSERT_EQ(run.state.DbConnection->Errors().size(), 1u);
  EXPECT_EQ(run.state.DbConnection->Errors()[0].native_error, 2812);
}

}  // namespace
}  // namespace kestrel::testing
