#include "db/odbc/odbc_backend.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>

#include "db/odbc/bound_parameters.h"
#include "db/odbc/call_preparation.h"
#include "db/odbc/login_settings_check.h"
#include "db/odbc/odbc_diagnostics.h"
#include "db/odbc/odbc_handle.h"
#include "db/odbc/result_reader.h"

namespace kestrel::db::odbc {

namespace {

// The provider's defaults, set explicitly: an unattended run must never wait
// for ever on a server that does not answer.
constexpr SQLULEN kLoginTimeoutSeconds = 15;
constexpr SQLULEN kQueryTimeoutSeconds = 30;

SQLPOINTER IntegerAttribute(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

class OdbcBackend final : public Backend {
 public:
  explicit OdbcBackend(const ConnectionString& connection_string)
      : environment_(HandleKind::kEnvironment, nullptr),
        connection_(HandleKind::kConnection, Configured(environment_)) {
    Require(SQLSetConnectAttr(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                              IntegerAttribute(kLoginTimeoutSeconds), 0),
            connection_, "Setting the login timeout");
    // The connection string holds the password: it goes to the driver and
    // nowhere else (no error text is built from it).
    std::string text = connection_string.OdbcText();
    const SQLRETURN result =
        SQLDriverConnect(connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                         static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                         SQL_DRIVER_NOPROMPT);
    text.assign(text.size(), '\0');
    Require(result, connection_, "Connecting");
  }

  std::unique_ptr<Results> Execute(const std::string& procedure,
                                   std::vector<Parameter>& parameters) override {
    std::string call = CallEscapeText(procedure, parameters.size());
    CheckDeclaredSizes(parameters);

    auto statement = std::make_unique<OdbcHandle>(HandleKind::kStatement, &connection_);
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_QUERY_TIMEOUT,
                           IntegerAttribute(kQueryTimeoutSeconds), 0),
            *statement, "Setting the query timeout");
    // Rows are read as the handler asks for them, straight off the wire.
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_CURSOR_TYPE,
                           IntegerAttribute(SQL_CURSOR_FORWARD_ONLY), 0),
            *statement, "Setting the cursor type");
    auto bound = std::make_unique<BoundParameters>(*statement, parameters);

    const SQLRETURN result = SQLExecDirect(statement->get(),
                                           reinterpret_cast<SQLCHAR*>(call.data()),
                                           static_cast<SQLINTEGER>(call.size()));
    // SQL_NO_DATA: the call ran and produced no result.
    if (result != SQL_NO_DATA) Require(result, *statement, "Executing the procedure");
    return ReadResults(std::move(statement), std::move(bound), parameters,
                       result != SQL_NO_DATA);
  }

 private:
  // Declares ODBC 3 behaviour on the environment before any connection is made.
  static const OdbcHandle* Configured(const OdbcHandle& environment) {
    Require(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION, IntegerAttribute(SQL_OV_ODBC3),
                          0),
            environment, "Setting the ODBC version");
    return &environment;
  }

  OdbcHandle environment_;
  OdbcHandle connection_;
};

}  // namespace

std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string) {
  CheckLoginSettingsArePassable(connection_string);
  return std::make_unique<OdbcBackend>(connection_string);
}

}  // namespace kestrel::db::odbc
