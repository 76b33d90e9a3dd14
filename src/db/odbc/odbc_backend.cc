#include "db/odbc/odbc_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/bound_parameters.h"
#include "db/odbc/call_checks.h"
#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostics.h"
#include "db/odbc/odbc_facts.h"
#include "db/odbc/odbc_handle.h"
#include "db/odbc/result_reader.h"

namespace kestrel::db::odbc {

namespace {

SQLPOINTER IntegerAttribute(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

class OdbcBackend final : public Backend {
 public:
  explicit OdbcBackend(const ConnectionString& connection_string)
      : environment_(HandleKind::kEnvironment, nullptr),
        connection_(HandleKind::kConnection, Configured(environment_)),
        connection_string_(connection_string) {
    Require(SQLSetConnectAttr(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                              IntegerAttribute(kLoginTimeoutSeconds), 0),
            connection_, "Setting the login timeout");
    Connect();
  }

  std::unique_ptr<Results> Execute(const std::string& procedure,
                                   std::vector<Parameter>& parameters) override {
    std::string call = CallEscapeText(procedure, parameters.size());

    auto statement = std::make_unique<OdbcHandle>(HandleKind::kStatement, &connection_);
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_QUERY_TIMEOUT,
                           IntegerAttribute(kQueryTimeoutSeconds), 0),
            *statement, "Setting the query timeout");
    // Rows are read as the handler asks for them, straight off the wire.
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_CURSOR_TYPE,
                           IntegerAttribute(SQL_CURSOR_FORWARD_ONLY), 0),
            *statement, "Setting the cursor type");
    auto bound = std::make_unique<BoundParameters>(*statement, parameters);

    const SQLRETURN result =
        SQLExecDirect(statement->get(), reinterpret_cast<SQLCHAR*>(call.data()),
                      static_cast<SQLINTEGER>(call.size()));
    // SQL_NO_DATA: the call ran and produced no result.
    if (result != SQL_NO_DATA && !SQL_SUCCEEDED(result)) {
      std::vector<DbError> records = ReadDiagnostics(*statement);
      statement.reset();
      if (RefusedByTheDriver(records)) Reconnect();
      ThrowRecords(std::move(records), "Executing the procedure");
    }
    return ReadResults(std::move(statement), std::move(bound), parameters, result != SQL_NO_DATA);
  }

 private:
  // Logs in with the connection string. It holds the password: it goes to
  // the driver and nowhere else (no error text is built from it).
  void Connect() {
    std::string text = connection_string_.OdbcText();
    const SQLRETURN result = SQLDriverConnect(
        connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    text.assign(text.size(), '\0');
    Require(result, connection_, "Connecting");
  }

  // A failure of the driver's own that is no link failure (SQLSTATE HY000):
  // the driver gave up on the call while building it, e.g. on narrow text it
  // cannot convert into the server's code page (2402), before sending it.
  static bool RefusedByTheDriver(const std::vector<DbError>& records) {
    return !records.empty() && records.front().number == kHresultFail &&
           records.front().sql_state == "HY000";
  }

  // FreeTDS leaves a connection whose call it gave up on in the middle of a
  // request, and refuses every later call on it ("Invalid cursor state"), the
  // release of the run's session included. A fresh log-in sets it straight;
  // when that fails, the later calls report their own failures.
  void Reconnect() {
    SQLDisconnect(connection_.get());
    try {
      Connect();
    } catch (const DatabaseFailure&) {
    }
  }

  // Declares ODBC 3 behaviour on the environment before any connection is made.
  static const OdbcHandle* Configured(const OdbcHandle& environment) {
    Require(
        SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION, IntegerAttribute(SQL_OV_ODBC3), 0),
        environment, "Setting the ODBC version");
    return &environment;
  }

  OdbcHandle environment_;
  OdbcHandle connection_;
  ConnectionString connection_string_;
};

}  // namespace

std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string) {
  CheckLoginSettingsArePassable(connection_string);
  return std::make_unique<OdbcBackend>(connection_string);
}

}  // namespace kestrel::db::odbc
