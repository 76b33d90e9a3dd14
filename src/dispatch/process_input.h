#pragma once

namespace kestrel {

struct RunState;

// Hands the request to the handler that REQUEST_METHOD and REQUEST_TYPE select,
// or answers an unsupported method ("50000", the message, the method echoed).
void ProcessInput(RunState& state);

// The routine for recognised combinations that are not handled: it does nothing.
void PlaceholderNoAction(RunState& state);

}  // namespace kestrel
