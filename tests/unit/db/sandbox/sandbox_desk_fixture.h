/*
 * Gives the sandbox tests a freshly seeded desk file in a temp folder and calls its stored
 * procedures through the program's own connection layer. SetUp writes the file, Db() opens one
 * connection on first use and keeps it for the rest of the test, and OpenDesk() reaches the same
 * file directly beside it. The procedure helpers pass parameters by position, so the order of the
 * Add calls is part of each call's meaning. Outputs are read after Execute under the names out1,
 * out2 and so on, in the order they were added.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/scoped_temp_dir.h"
#include "db/backend.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/sandbox/demo_seed.h"
#include "db/sandbox/desk_file.h"
#include "db/sandbox/sandbox_backend.h"
#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"

namespace kestrel::db::sandbox::testing {

// Test credentials of the seeded desk.
inline constexpr char kLogin[] = "kestrel";
// This password goes into the connection string, while kUserPassword is sent later as a parameter
// of _ZEMConnect. The two differ, so a mix-up between the two levels of log-in makes a test fail.
inline constexpr char kLoginPassword[] = "login-secret";
inline constexpr char kUserPassword[] = "user-secret";

// What a log-in answers: the handle from out1, which the ticket calls and LogOut pass as their
// third parameter, and the code from out2.
struct Session {
  int32_t handle;
  int32_t code;
};

// The nine ticket fields as the handlers pass them.
struct Fields {
  std::string user = "demo";
  std::string system = "WEBSHOP";
  std::string component = "HTTPD";
  std::string item = "web-01";
  std::string module = "TLS";
  int32_t severity = 3;
  std::string problem_code = "SW01";
  std::string description = "Checkout page returns error 500";
  std::string problem_type = "INCIDENT";
};

// The outputs of _ZEMCreateRequest, kept unconverted so that a test can still tell NULL from empty
// text.
struct Created {
  DbValue id;
  DbValue date;
  DbValue status;
};

// A demonstration desk "desk.sqlite" in a temp folder taken as the program's
// folder, and helpers that call its procedures as the request handlers do.
class SandboxDeskTest : public ::testing::Test {
 protected:
  // Runs before each test, so no test sees another's changes. The desk object is local and is
  // released before the test body starts; later connections open the finished file anew.
  void SetUp() override {
    auto desk = DeskFile::CreateNew(DeskPath());
    DemoCredentials credentials;
    credentials.login_password = kLoginPassword;
    credentials.user_password = kUserPassword;
    SeedDemonstrationData(*desk, credentials);
  }

  std::string DeskPath() const { return (dir_.path() / "desk.sqlite").string(); }
  std::string ProgramDirectory() const { return dir_.path().string(); }

  // The server part names the desk without a folder; the folder comes from Installation(). Each
  // argument can be replaced on its own to try a wrong user, password or server.
  ConnectionString LoginString(std::string uid = kLogin, std::string password = kLoginPassword,
                               std::string server = "sandbox:desk.sqlite") const {
    ConnectionString cs;
    cs.uid = std::move(uid);
    cs.password = std::move(password);
    cs.server = std::move(server);
    return cs;
  }

  // An installation whose state folder is this folder.
  InstallationPaths Installation() const {
    InstallationPaths installation;
    installation.state_directory = ProgramDirectory();
    // On Windows the preferred separator is a wide character, hence the cast; both '\\' and '/'
    // fit in a char.
    installation.separator = static_cast<char>(std::filesystem::path::preferred_separator);
    return installation;
  }

  // A new, unopened connection routed to the sandbox of this folder.
  std::unique_ptr<Connection> NewConnection() const {
    // The first route takes the servers that are not sandbox ones. It throws, so a mistyped server
    // name in a test ends in an 08001 failure and not in an attempt to reach a real database.
    return std::make_unique<Connection>(RouteByServer(
        [](const ConnectionString&) -> std::unique_ptr<Backend> {
          throw DatabaseFailure({OwnError(kHresultFail, "Not a sandbox server", "08001")});
        },
        [installation = Installation()](const ConnectionString& cs) {
          // The lambda owns its copy of the installation because it needs the connection string,
          // which arrives with Open, after this function has returned.
          return OpenSandboxBackend(cs, installation);
        }));
  }

  // The fixture's own open connection.
  Connection& Db() {
    // Opening waits for the first use, so a test can change the desk file beforehand. All helpers
    // without a Connection parameter share this connection, and with it one error collection.
    if (!connection_) {
      connection_ = NewConnection();
      connection_->Open(LoginString());
    }
    return *connection_;
  }

  // Direct access to the desk file, for arranging and inspecting its state.
  std::unique_ptr<DeskFile> OpenDesk() const { return DeskFile::OpenExisting(DeskPath()); }

  // _ZEMConnect has two forms told apart by the number of parameters: these six log in, and the
  // three of LogOut log out. The connection is a parameter so that a test can log in over a second
  // one.
  static Session LogIn(Connection& db, const std::string& user, const std::string& password,
                       const std::string& cid = "0001", int32_t id = 1) {
    StoredProcedureCall call(db, "_ZEMConnect");
    call.AddTextInput(4, cid);
    call.AddIntegerInput(id);
    call.AddTextInput(100, user);
    call.AddTextInput(100, password);
    call.AddIntegerOutput();
    call.AddIntegerOutput();
    call.Execute();
    return {OutputToInteger32(call.Output("out1")), OutputToInteger32(call.Output("out2"))};
  }
  Session LogIn(const std::string& user = "demo", const std::string& password = kUserPassword) {
    return LogIn(Db(), user, password);
  }

  // Here the third parameter is the integer handle, where the log-in form has the user's name.
  void LogOut(int32_t handle) {
    StoredProcedureCall call(Db(), "_ZEMConnect");
    call.AddTextInput(4, "0001");
    call.AddIntegerInput(1);
    call.AddIntegerInput(handle);
    call.Execute();
  }

  Session AutoConnect(const std::string& cid = "0001", int32_t id = 1) {
    StoredProcedureCall call(Db(), "_ZEMAutoConnect");
    call.AddTextInput(4, cid);
    call.AddIntegerInput(id);
    call.AddIntegerOutput();
    call.AddIntegerOutput();
    call.Execute();
    return {OutputToInteger32(call.Output("out1")), OutputToInteger32(call.Output("out2"))};
  }

  // Adds the nine fields in the order that creating, updating and closing share. Callers add what
  // comes before them first and their outputs last.
  static void AddFields(StoredProcedureCall& call, const Fields& f) {
    call.AddTextInput(100, f.user);
    call.AddTextInput(100, f.system);
    call.AddTextInput(100, f.component);
    call.AddTextInput(100, f.item);
    call.AddTextInput(100, f.module);
    call.AddIntegerInput(f.severity);
    call.AddTextInput(100, f.problem_code);
    // Wide text is measured in characters, so a description with non-ASCII letters may take more
    // than 255 bytes.
    call.AddWideTextInput(255, f.description);
    call.AddTextInput(100, f.problem_type);
  }

  static Created CreateTicket(Connection& db, int32_t handle, const Fields& f = {}) {
    StoredProcedureCall call(db, "_ZEMCreateRequest");
    call.AddTextInput(4, "0001");
    call.AddIntegerInput(1);
    call.AddIntegerInput(handle);
    AddFields(call, f);
    call.AddTextOutput(20);
    call.AddTextOutput(50);
    call.AddIntegerOutput();
    call.Execute();
    return {call.Output("out1"), call.Output("out2"), call.Output("out3")};
  }
  Created CreateTicket(int32_t handle, const Fields& f = {}) {
    return CreateTicket(Db(), handle, f);
  }

  // _ZEMUpdateRequest, or _ZEMCloseRequest when a solution is given.
  int32_t ChangeTicket(int32_t handle, const std::string& problem_id, const Fields& f,
                       const std::optional<std::string>& solution = std::nullopt) {
    // Whether a solution is present decides, not its text: an empty string still closes the
    // ticket. Closing then takes one parameter more, placed between the fields and the output.
    StoredProcedureCall call(Db(), solution ? "_ZEMCloseRequest" : "_ZEMUpdateRequest");
    call.AddTextInput(4, "0001");
    call.AddIntegerInput(1);
    call.AddIntegerInput(handle);
    call.AddTextInput(20, problem_id);
    AddFields(call, f);
    if (solution) call.AddTextInput(100, *solution);
    call.AddIntegerOutput();
    call.Execute();
    return OutputToInteger32(call.Output("out1"));
  }

  // _ZEMProblemList with the six search values.
  RecordSet ProblemList(int32_t handle, const std::string& id, const std::string& system = "",
                        const std::string& component = "", const std::string& item = "",
                        const std::string& module = "", const std::string& code = "") {
    StoredProcedureCall call(Db(), "_ZEMProblemList");
    call.AddTextInput(4, "0001");
    call.AddIntegerInput(1);
    call.AddIntegerInput(handle);
    call.AddTextInput(20, id);
    // Empty values are sent as well and not left out, so the call has nine parameters whatever is
    // searched for.
    for (const std::string* v : {&system, &component, &item, &module, &code}) {
      call.AddTextInput(100, *v);
    }
    return call.Execute();
  }

  // The column named `name` of the record set's current row.
  static const DbValue& Column(const RecordSet& rs, const std::string& name) {
    // The name must match exactly, letter case included, and the first match wins.
    for (int i = 0; i < rs.FieldCount(); ++i) {
      if (rs.FieldName(i) == name) return rs.Field(static_cast<int16_t>(i));
    }
    // A misspelt column name ends the test here and cannot pass for a NULL value.
    throw std::out_of_range("no column " + name);
  }

 private:
  // Members are destroyed in reverse order, so the connection lets go of the desk file before the
  // folder is cleaned up. Swapping these two would leave the file open at that moment, and Windows
  // may refuse to delete an open file.
  kestrel::testing::ScopedTempDir dir_{"kestrel-sandbox-test-"};
  std::unique_ptr<Connection> connection_;
};

}  // namespace kestrel::db::sandbox::testing
