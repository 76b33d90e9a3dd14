#include "db/odbc/odbc_backend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/bound_parameters.h"
#include "db/odbc/call_checks.h"
#include "db/odbc/driver_worker.h"
#include "db/odbc/link_watchdog.h"
#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostics.h"
#include "db/odbc/odbc_facts.h"
#include "db/odbc/odbc_handle.h"
#include "db/odbc/result_reader.h"
#include "platform/network_links.h"

namespace kestrel::db::odbc {

namespace {

SQLPOINTER IntegerAttribute(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// How long past a call's time the back end still waits for an execution whose
// link was cut before it leaves the execution to the driver.
constexpr std::chrono::seconds kAbandonGrace{1};

// Every call after an execution was left to the driver: the connection is in
// its hands and no longer usable.
[[noreturn]] void ThrowAbandonedLink() {
  throw DatabaseFailure({OwnError(kHresultFail, "Communication link failure", "08S01")});
}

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

class OdbcBackend final : public Backend {
 public:
  OdbcBackend(const ConnectionString& connection_string, const OdbcTimeouts& timeouts)
      : timeouts_(timeouts),
        watchdog_([links = OpenNetworkLinks()] { ShutDownNetworkLinksOpenedSince(links); }),
        environment_(HandleKind::kEnvironment, nullptr),
        connection_(HandleKind::kConnection, Configured(environment_)),
        connection_string_(connection_string) {
    Require(SQLSetConnectAttr(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                              IntegerAttribute(static_cast<SQLULEN>(timeouts_.login)), 0),
            connection_, "Setting the login timeout");
    Connect();
  }

  // After an abandoned execution the driver may still be at work on the
  // connection: its handles are left to it.
  ~OdbcBackend() override {
    if (worker_.abandoned()) {
      connection_.Leak();
      environment_.Leak();
    }
  }

  std::unique_ptr<Results> Execute(const std::string& procedure,
                                   std::vector<Parameter>& parameters) override {
    const std::string call = CallEscapeText(procedure, parameters.size());
    if (worker_.abandoned()) ThrowAbandonedLink();

    // The call's time runs from here to its last result (see ReadResults).
    const std::chrono::seconds budget(timeouts_.query + timeouts_.margin);
    const auto give_up_at = LinkWatchdog::Clock::now() + budget + kAbandonGrace;
    auto timing = std::make_unique<TimedStep>(watchdog_, budget);
    auto statement = std::make_unique<OdbcHandle>(HandleKind::kStatement, &connection_);
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_QUERY_TIMEOUT,
                           IntegerAttribute(static_cast<SQLULEN>(timeouts_.query)), 0),
            *statement, "Setting the query timeout");
    // Rows are read as the handler asks for them, straight off the wire.
    Require(SQLSetStmtAttr(statement->get(), SQL_ATTR_CURSOR_TYPE,
                           IntegerAttribute(SQL_CURSOR_FORWARD_ONLY), 0),
            *statement, "Setting the cursor type");
    auto bound = std::make_unique<BoundParameters>(*statement, parameters);

    // The execution and the reading of its diagnostics run on the worker:
    // what they use is the job's own, or is given up below when the job is
    // abandoned.
    struct Execution {
      std::string call;
      SQLRETURN result = SQL_ERROR;
      std::vector<DbError> records;
    };
    auto execution = std::make_shared<Execution>();
    execution->call = call;
    const bool ended = worker_.Run(
        [execution, handle = statement.get()] {
          execution->result =
              SQLExecDirect(handle->get(), reinterpret_cast<SQLCHAR*>(execution->call.data()),
                            static_cast<SQLINTEGER>(execution->call.size()));
          if (execution->result != SQL_NO_DATA && !SQL_SUCCEEDED(execution->result)) {
            execution->records = ReadDiagnostics(*handle);
          }
        },
        give_up_at);
    if (!ended) {
      // The driver is still at work on them: they stay with it for good.
      statement.release();
      bound.release();
      ThrowCallTimeout();
    }
    const SQLRETURN result = execution->result;
    // SQL_NO_DATA: the call ran and produced no result.
    if (result != SQL_NO_DATA && !SQL_SUCCEEDED(result)) {
      std::vector<DbError> records = std::move(execution->records);
      statement.reset();
      if (timing->Fired()) ThrowCallTimeout();
      timing.reset();
      if (RefusedByTheDriver(records)) Reconnect();
      ThrowRecords(std::move(records), "Executing the procedure");
    }
    return ReadResults(std::move(statement), std::move(bound), parameters, result != SQL_NO_DATA,
                       std::move(timing));
  }

 private:
  // Logs in with the connection string. It holds the password: it goes to
  // the driver and nowhere else (no error text is built from it). The log-in
  // ends within the login timeout and margin whatever the server does: past
  // that the link is cut, and the log-in fails as the driver's own login
  // timeout does ("Timeout expired", HYT00).
  void Connect() {
    std::string text = connection_string_.OdbcText() + SessionKeywords();
    const TimedStep timing(watchdog_, std::chrono::seconds(timeouts_.login + timeouts_.margin));
    const SQLRETURN result = SQLDriverConnect(
        connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    text.assign(text.size(), '\0');
    if (timing.Fired()) {
      if (SQL_SUCCEEDED(result)) SQLDisconnect(connection_.get());
      ThrowLoginTimeout();
    }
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

  OdbcTimeouts timeouts_;
  // Before the handles, so they outlive every driver call on them.
  LinkWatchdog watchdog_;
  DriverWorker worker_;
  OdbcHandle environment_;
  OdbcHandle connection_;
  ConnectionString connection_string_;
};

}  // namespace

std::unique_ptr<Backend> OpenOdbcBackendWithTimeouts(const ConnectionString& connection_string,
                                                     const OdbcTimeouts& timeouts) {
  CheckLoginSettingsArePassable(connection_string);
  return std::make_unique<OdbcBackend>(connection_string, timeouts);
}

std::unique_ptr<Backend> OpenOdbcBackend(const ConnectionString& connection_string) {
  return OpenOdbcBackendWithTimeouts(connection_string, OdbcTimeouts{});
}

}  // namespace kestrel::db::odbc
