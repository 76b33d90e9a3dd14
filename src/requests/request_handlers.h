#pragma once

namespace kestrel {

struct RunState;

// The request handlers. Each reads its own request values, runs its stored
// procedures, appends its answer to the response data and traps its own errors.
void RequestProblemAdd(RunState& state);
void RequestProblemUpdate(RunState& state);
void RequestProblemClose(RunState& state);
void RequestProblemQuery(RunState& state);
void RequestProblemEnum(RunState& state);
void AddZEMNotSupported(RunState& state);
void RequestProblemCustomerID(RunState& state);
void RequestProblemSystemConfiguration(RunState& state);
void RequestProblemObjectPath(RunState& state);
void RequestProblemZEMSCIM(RunState& state);

}  // namespace kestrel
