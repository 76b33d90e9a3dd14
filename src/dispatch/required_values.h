#pragma once

namespace kestrel {

struct RunState;

// Loads REQUEST_TYPE, REQUEST_METHOD, REQUEST_OBJECT_CID and REQUEST_OBJECT_ID
// into the run state. Returns true when all four are present; otherwise
// appends the refusal (return code "50001" and the list of missing NAMEs, in
// that order) and returns false, as it does after a trapped error.
bool CheckRequiredValues(RunState& state);

}  // namespace kestrel
