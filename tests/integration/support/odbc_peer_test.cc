/*
 * Starts a TdsPeer for a test, logs in to it through the ODBC back end and prepares procedure
 * calls. StartPeer has to come before Login, which reads the peer's address, while connection()
 * and ProblemCall need StartPeerAndConnect, the one place that sets connection_.
 */
#include "support/odbc_peer_test.h"

#include "db/odbc/odbc_backend.h"
#include "support/odbc_test_environment.h"

namespace kestrel::testing {

void OdbcPeerTest::StartPeer(const std::string& scenario) {
  std::string why;
  // GTEST_SKIP returns from this method only and leaves peer_ null, so a caller has to test
  // IsSkipped() before it goes on, as StartPeerAndConnect does.
  if (!PrepareOdbcTestEnvironment(why)) GTEST_SKIP() << why;
  peer_ = std::make_unique<TdsPeer>(scenario);
}

db::ConnectionString OdbcPeerTest::Login(const std::string& password) const {
  db::ConnectionString login;
  login.uid = kPeerUser;
  login.password = password;
  login.server = peer_->server();
  return login;
}

std::unique_ptr<db::Connection> OdbcPeerTest::OpenConnection(
    const db::odbc::OdbcTimeouts& timeouts) {
  // The lambda holds its own copy of the timeouts, since the reference may be to a default
  // argument that ends with the call.
  auto connection = std::make_unique<db::Connection>([timeouts](const db::ConnectionString& login) {
    return db::odbc::OpenOdbcBackendWithTimeouts(login, timeouts);
  });
  connection->Open(Login());
  return connection;
}

void OdbcPeerTest::StartPeerAndConnect(const std::string& scenario,
                                       const db::odbc::OdbcTimeouts& timeouts) {
  StartPeer(scenario);
  if (IsSkipped()) return;
  connection_ = OpenConnection(timeouts);
}

db::StoredProcedureCall OdbcPeerTest::ProblemCall(const std::string& procedure) {
  db::StoredProcedureCall call(connection(), procedure);
  call.AddTextInput(4, "PROB");
  call.AddIntegerInput(1);
  return call;
}

}  // namespace kestrel::testing
