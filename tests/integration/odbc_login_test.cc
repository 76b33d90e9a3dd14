/*
 * Opens connections through the ODBC back end to a local TDS peer and compares what the client
 * reports with the log-in events the peer recorded. The fixture starts the peer but opens no
 * connection, so each of its tests makes its own and the peer's first event belongs to that
 * attempt. The last test has no fixture and aims at a port whose peer has already gone.
 */
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "db/odbc/odbc_backend.h"
#include "platform/run_error.h"
#include "support/odbc_peer_test.h"

namespace kestrel::testing {
namespace {

using db::DbError;

class OdbcLoginTest : public OdbcPeerTest {
 protected:
  void SetUp() override { StartPeer("{}"); }
};

TEST_F(OdbcLoginTest, AcceptedLoginReachesTheServerWithItsSettings) {
  db::Connection connection(db::odbc::OpenOdbcBackend);
  connection.Open(Login());
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_TRUE(connection.Errors().empty());

  const std::vector<JsonValue> events = peer().Events();
  ASSERT_FALSE(events.empty());
  // With no earlier connection, the front event is this log-in; the assertion before it keeps
  // front() off an empty vector.
  const JsonValue& login = events.front();
  EXPECT_EQ(login.at("event").get<std::string>(), "login");
  EXPECT_EQ(login.at("user").get<std::string>(), "kestrel");
  EXPECT_TRUE(login.at("accepted").get<bool>());  // the quoted password arrived whole
  EXPECT_EQ(login.at("database").get<std::string>(), "Object");
}

TEST_F(OdbcLoginTest, RefusedLoginFillsTheErrorCollection) {
  const std::string wrong_password = "Wr0ng-Secret";
  db::Connection connection(db::odbc::OpenOdbcBackend);
  try {
    connection.Open(Login(wrong_password));
    FAIL() << "a refused login opened the connection";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), db::kHresultLoginFailed);
    EXPECT_EQ(error.description(), "Login failed for user 'kestrel'.");
  }
  EXPECT_FALSE(connection.IsOpen());

  const std::vector<DbError>& errors = connection.Errors();
  // A refusal leaves two entries in order: the server's own error 18456, then the driver's general
  // connection failure. The RunError caught above carries the number and description of the first.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], (DbError{db::kHresultLoginFailed, "Login failed for user 'kestrel'.",
                                "[FreeTDS][SQL Server]", "42000", 18456}));
  EXPECT_EQ(errors[1].number, db::kHresultFail);
  EXPECT_EQ(errors[1].sql_state, "08001");
  EXPECT_EQ(errors[1].source, "[FreeTDS][SQL Server]");
  EXPECT_EQ(errors[1].description, "Unable to connect to data source");
  // The password must not leak into either text that may end up in a log or message.
  for (const DbError& e : errors) {
    EXPECT_EQ(e.description.find(wrong_password), std::string::npos);
    EXPECT_EQ(e.source.find(wrong_password), std::string::npos);
  }

  const std::vector<JsonValue> events = peer().Events();
  ASSERT_FALSE(events.empty());
  EXPECT_FALSE(events.front().at("accepted").get<bool>());
}

// The driver manager and FreeTDS end a brace-quoted value at the first "};"
// without undoing '}}', so a '}' in a setting could add keys of its own
// ("x};UID=other;PWD={y" logs in as "other"). Such settings are refused.
TEST_F(OdbcLoginTest, SettingWithClosingBraceIsRefusedBeforeConnecting) {
  db::Connection connection(db::odbc::OpenOdbcBackend);
  const std::string password = "x};UID=intruder;PWD={y";
  EXPECT_THROW(connection.Open(Login(password)), RunError);
  ASSERT_EQ(connection.Errors().size(), 1u);
  const DbError& error = connection.Errors()[0];
  EXPECT_EQ(error.number, db::kHresultFail);
  // The source differs from the driver's "[FreeTDS][SQL Server]" because the back end itself
  // refuses the setting, before the driver is asked to connect.
  EXPECT_EQ(error.source, "Kestrelbatch");
  EXPECT_EQ(error.description.find(password), std::string::npos);
  EXPECT_TRUE(peer().Events().empty()) << "a login was attempted";
}

TEST(OdbcUnreachableServerTest, ClosedPortFailsWithALinkError) {
  std::string why;
  // Without the fixture, the test has to prepare the ODBC environment itself and skip with the
  // reason when that fails.
  if (!PrepareOdbcTestEnvironment(why)) GTEST_SKIP() << why;
  // Find a port nobody listens on: start a peer, note its port, stop it.
  int port = 0;
  {
    // The inner scope destroys the peer before the connection attempt; only the copied port number
    // outlives it.
    TdsPeer peer("{}");
    port = peer.port();
  }
  db::ConnectionString login;
  login.uid = kPeerUser;
  login.password = kPeerPassword;
  login.server = "127.0.0.1," + std::to_string(port);

  db::Connection connection(db::odbc::OpenOdbcBackend);
  EXPECT_THROW(connection.Open(login), RunError);
  ASSERT_FALSE(connection.Errors().empty());
  // Checking front and back leaves the number of entries open; with a single entry both checks
  // look at the same one.
  EXPECT_EQ(connection.Errors().front().number, db::kHresultFail);
  EXPECT_EQ(connection.Errors().back().sql_state, "08001");
}

}  // namespace
}  // namespace kestrel::testing
