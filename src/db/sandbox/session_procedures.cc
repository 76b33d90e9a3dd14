/*
 * Implements log-in, log-out and auto-connect as procedure bodies over the session functions. The
 * connecting forms answer through their two outputs and return no result set; a refusal is an
 * ordinary answer with handle -1, not an error.
 */
#include "db/sandbox/session_procedures.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sessions.h"
#include "db/sandbox/sql_server_errors.h"

namespace kestrel::db::sandbox {

namespace {

constexpr char kSessionsTable[] = "Object.dbo.Sessions";

int64_t RequireObjectId(const ProcedureCall& call) {
  // Called while the arguments of OpenSession are evaluated, so a NULL id raises its error before
  // any session is expired or inserted.
  const auto id = call.Integer("@in2");
  if (!id) ThrowNullNotAllowed("object_id", kSessionsTable);
  return *id;
}

// Both connecting forms answer with the handle (@out1) and a code (@out2).
void Answer(ProcedureCall& call, int64_t handle, int code) {
  call.SetOutput("@out1", handle);
  call.SetOutput("@out2", int64_t{code});
}

std::vector<ResultSet> LogIn(DeskFile& desk, ProcedureCall& call) {
  // One transaction covers the server flag, the user check and the new session, so no other writer
  // can change the desk between them.
  WriteTransaction transaction(desk);
  if (IsApplicationServerDown(desk)) {
    Answer(call, -1, kConnectServerDown);
  } else if (!CheckDeskUser(desk, call.Text("@in3"), call.Text("@in4"))) {
    Answer(call, -1, kConnectBadUserOrPassword);
  } else {
    // The id is required only on this path: a NULL id together with a wrong password still answers
    // code 7.
    Answer(call, OpenSession(desk, call.Text("@in1"), RequireObjectId(call), call.Text("@in3")),
           kConnectOk);
  }
  transaction.Commit();
  return {};
}

std::vector<ResultSet> LogOut(DeskFile& desk, ProcedureCall& call) {
  // A NULL handle names no session, so the call succeeds without taking a write transaction.
  if (const auto handle = call.Integer("@in3")) {
    WriteTransaction transaction(desk);
    CloseSession(desk, *handle);
    transaction.Commit();
  }
  return {};
}

std::vector<ResultSet> AutoConnect(DeskFile& desk, ProcedureCall& call) {
  WriteTransaction transaction(desk);
  if (IsApplicationServerDown(desk)) {
    Answer(call, -1, kConnectServerDown);
  } else {
    Answer(call, OpenSession(desk, call.Text("@in1"), RequireObjectId(call), std::nullopt),
           kConnectOk);
  }
  transaction.Commit();
  return {};
}

}  // namespace

std::vector<ProcedureDefinition> SessionProcedures() {
  // The two _ZEMConnect entries are told apart by parameter count alone, 6 against 3, so their
  // counts must stay different.
  return {
      {"_ZEMConnect",
       {TextIn("@in1", 4), IntIn("@in2"), TextIn("@in3", 100), TextIn("@in4", 100), IntOut("@out1"),
        IntOut("@out2")},
       LogIn},
      {"_ZEMConnect", {TextIn("@in1", 4), IntIn("@in2"), IntIn("@in3")}, LogOut},
      {"_ZEMAutoConnect",
       {TextIn("@in1", 4), IntIn("@in2"), IntOut("@out1"), IntOut("@out2")},
       AutoConnect},
  };
}

}  // namespace kestrel::db::sandbox
