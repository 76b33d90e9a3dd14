#pragma once

#include <cstdint>

namespace kestrel {

struct RunState;

// What an application-server handle means, one rule per reader. The server
// answers a log-in with a handle: greater than 0 is a live session, -1 a
// refusal, 0 or another negative value no session (and no message).

// A live session, which the run gives back at its end. A handle of 0 is no
// session: there is nothing to give back.
inline bool IsLiveSession(int32_t handle) { return handle > 0; }

// Ticket create stops only on a negative handle (a refusal or a trapped
// error); with a handle of 0 the ticket procedure is still called and the
// desk decides.
inline bool StopsTicketCreate(int32_t handle) { return handle < 0; }

// Ticket update and close go on only from a live session.
inline bool AllowsTicketChange(int32_t handle) { return IsLiveSession(handle); }

// The ticket query opens its own session and stops only when that log-in was
// refused (-1); any other handle is passed on to the search.
inline bool StopsTicketQuery(int32_t handle) { return handle == -1; }

// The application server's message for a refused session: code 32 means the
// server is not available.
const char* ConnectErrorMessage(int32_t connect_error);

// Appends the "600" answer for a session the server refused (handle -1).
void AnswerRefusedSession(RunState& state, int32_t connect_error);

// Logs in to the application server with the request's REQUEST_USER_ID and
// REQUEST_PASSWORD (neither is ever logged) and leaves the handle in ApiHandle.
// Returns the handle; -1 when the server refused (after the "600" answer) or
// when a trapped error was reported under "ConnectToZEMServer".
int32_t ConnectToZEMServer(RunState& state);

// Gives the session in ApiHandle back. Failures are reported under
// "DisConnectFromZEMServerError" (after the response file was written).
void DisConnectFromZEMServer(RunState& state);

}  // namespace kestrel
