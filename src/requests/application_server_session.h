#pragma once

#include <cstdint>

namespace kestrel {

struct RunState;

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
