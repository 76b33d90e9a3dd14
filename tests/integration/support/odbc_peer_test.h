#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/odbc/odbc_backend.h"
#include "db/stored_procedure_call.h"
#include "support/db_error_printer.h"
#include "support/odbc_test_environment.h"
#include "support/tds_peer.h"

namespace kestrel::testing {

// Runs the ODBC back end against a TDS test peer started for the test.
class OdbcPeerTest : public ::testing::Test {
 protected:
  // Starts the peer with `scenario` (a JSON text, see the peer's description);
  // skips the test when the ODBC driver is not installed.
  void StartPeer(const std::string& scenario);

  db::ConnectionString Login(const std::string& password = kPeerPassword) const;

  // A connection opened through the ODBC back end with the accepted login
  // (and the program's timeouts unless told otherwise).
  std::unique_ptr<db::Connection> OpenConnection(const db::odbc::OdbcTimeouts& timeouts = {});

  // Starts the peer as StartPeer does and opens connection() on it.
  void StartPeerAndConnect(const std::string& scenario,
                           const db::odbc::OdbcTimeouts& timeouts = {});
  db::Connection& connection() { return *connection_; }

  // A call of `procedure` on connection() with the two inputs the service
  // desk's procedures take first: the kind "PROB" (4 characters) and the
  // session handle 1.
  db::StoredProcedureCall ProblemCall(const std::string& procedure);

  TdsPeer& peer() { return *peer_; }

 private:
  std::unique_ptr<TdsPeer> peer_;
  std::unique_ptr<db::Connection> connection_;
};

}  // namespace kestrel::testing
