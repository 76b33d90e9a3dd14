#include "db/odbc/odbc_backend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/bound_parameters.h"
#include "db/odbc/call_checks.h"
#include "db/odbc/driver_registration.h"
#include "db/odbc/driver_worker.h"
#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostics.h"
#include "db/odbc/odbc_facts.h"
#include "db/odbc/odbc_handle.h"
#include "db/odbc/result_reader.h"

namespace kestrel::db::odbc {

namespace {

SQLPOINTER IntegerAttribute(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// What the back end adds to the settings' connection string for the driver:
// the application's name, which a server's session list shows, and (for
// FreeTDS) the protocol version, so a server that does not answer costs one
// login timeout, not one for every version FreeTDS would otherwise try.
std::string SessionKeywords() {
#ifdef _WIN32
  return "APP=Kestrelbatch;";
#else
  return "APP=Kestrelbatch;TDS_Version=7.4;";
#endif
}

// Each step's time: the driver's timeout for it and the margin past which
// the wall clock ends it; the end of the session has the margin alone.
StepBudgets BudgetsOf(const OdbcTimeouts& timeouts) {
  return StepBudgets{std::chrono::seconds(timeouts.login + timeouts.margin),
                     std::chrono::seconds(timeouts.query + timeouts.margin),
                     std::chrono::seconds(timeouts.margin)};
}

class OdbcBackend final : public Backend {
 public:
  // Allocates the handles; Connect logs in.
  OdbcBackend(const ConnectionString& connection_string, const OdbcTimeouts& timeouts)
      : timeouts_(timeouts),
        worker_(BudgetsOf(timeouts)),
        environment_(std::make_unique<OdbcHandle>(HandleKind::kEnvironment, nullptr)),
        connection_(
            std::make_unique<OdbcHandle>(HandleKind::kConnection, Configured(*environment_))),
        connection_string_(connection_string) {
    Require(SQLSetConnectAttr(connection_->get(), SQL_ATTR_LOGIN_TIMEOUT,
                              IntegerAttribute(static_cast<SQLULEN>(timeouts_.login)), 0),
            *connection_, "Setting the login timeout");
  }

  // Ends the session within its time. After a step ran out the driver may
  // still be at work on the connection: its handles are left to it.
  ~OdbcBackend() override {
    if (!worker_.ran_out()) {
      try {
        Disconnect();
      } catch (const DatabaseFailure&) {
      }
    }
    if (worker_.ran_out()) {
      static_cast<void>(connection_.release());  // a job left running may point at it
      environment_->Leak();
    }
  }

  std::unique_ptr<Results> Execute(const std::string& procedure,
                                   std::vector<Parameter>& parameters) override {
    std::string call = CallEscapeText(procedure, parameters.size());
    worker_.RequireTime();  // before the driver is reached on this connection again

    // The call's time runs from here to its last result (see ExecuteCall).
    worker_.BeginStep(DriverStep::kCall);
    auto statement = std::make_unique<OdbcHandle>(HandleKind::kStatement, connection_.get());
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_QUERY_TIMEOUT,
                           IntegerAttribute(static_cast<SQLULEN>(timeouts_.query)), 0),
            *statement, "Setting the query timeout");
    // Rows are read as the handler asks for them, straight off the wire.
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_CURSOR_TYPE,
                           IntegerAttribute(SQL_CURSOR_FORWARD_ONLY), 0),
            *statement, "Setting the cursor type");
    auto bound = std::make_unique<BoundParameters>(*statement, parameters);
    try {
      return ExecuteCall(worker_, std::move(statement), std::move(bound), std::move(call),
                         parameters);
    } catch (const DatabaseFailure& failure) {
      if (!worker_.ran_out() && RefusedByTheDriver(failure.records())) Reconnect();
      throw;
    }
  }

  // Logs in with the connection string, on the worker within the log-in's
  // time. It holds the password: it goes to the driver and nowhere else (no
  // error text is built from it), and is wiped once the driver is done with
  // it. Past the log-in's time it fails as the driver's own login timeout
  // does ("Timeout expired", HYT00).
  void Connect() {
    auto text = std::make_unique<std::string>(connection_string_.OdbcText() + SessionKeywords());
    worker_.BeginStep(DriverStep::kLogIn);
    try {
      worker_.Run([connection = connection_.get(), text = text.get()] {
        const SQLRETURN result = SQLDriverConnect(
            connection->get(), nullptr, reinterpret_cast<SQLCHAR*>(text->data()),
            static_cast<SQLSMALLINT>(text->size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        Require(result, *connection, "Connecting");
      });
    } catch (...) {
      Wipe(text);
      throw;
    }
    Wipe(text);
  }

 private:
  // Wipes and frees the log-in's text, unless the driver may still read it.
  void Wipe(std::unique_ptr<std::string>& text) {
    if (worker_.ran_out()) {
      static_cast<void>(text.release());
      return;
    }
    text->assign(text->size(), '\0');
    text.reset();
  }

  void Disconnect() {
    worker_.BeginStep(DriverStep::kRelease);
    worker_.Run([connection = connection_.get()] { SQLDisconnect(connection->get()); });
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
    try {
      Disconnect();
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

  OdbcTimeouts timeouts_;
  // Before the handles, so that it outlives every driver call on them. The
  // handles are on the heap: the worker's jobs point at them, and after a
  // step ran out they are the driver's for good.
  DriverWorker worker_;
  std::unique_ptr<OdbcHandle> environment_;
  std::unique_ptr<OdbcHandle> connection_;
  ConnectionString connection_string_;
};

}  // namespace

std::unique_ptr<Backend> OpenOdbcBackendWithTimeouts(const ConnectionString& connection_string,
                                                     const OdbcTimeouts& timeouts) {
  CheckLoginSettingsArePassable(connection_string);
  LoadOdbcDriverLibrary(kDriverName);  // before the worker's thread starts
  auto backend = std::make_unique<OdbcBackend>(connection_string, timeouts);
  backend->Connect();  // a failure ends the back end, which ends its session
  return backend;
}

std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string) {
  return OpenOdbcBackendWithTimeouts(connection_string, OdbcTimeouts{});
}

}  // namespace kestrel::db::odbc
