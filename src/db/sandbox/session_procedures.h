#pragma once

#include <vector>

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// Connect error codes of the session procedures (the second output).
inline constexpr int kConnectOk = 0;
inline constexpr int kConnectBadUserOrPassword = 7;
inline constexpr int kConnectServerDown = 32;

// _ZEMConnect, in its two forms told apart by their parameters:
//   log-in  (@in1 cid, @in2 id, @in3 user, @in4 password, @out1 handle OUTPUT,
//            @out2 error code OUTPUT): a new session for a desk user, or handle
//            -1 with code 7 (unknown user or wrong password) or 32 (server down);
//   log-out (@in1 cid, @in2 id, @in3 handle): ends that session.
// _ZEMAutoConnect (@in1 cid, @in2 id, @out1 handle OUTPUT, @out2 code OUTPUT):
//   a session for the object without a user; -1 / 32 when the server is down.
std::vector<ProcedureDefinition> SessionProcedures();

}  // namespace kestrel::db::sandbox
