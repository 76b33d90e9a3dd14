#include "dispatch/required_values.h"

#include <string>

#include "run/request_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

// "0" would read as success; the refusal gets a code of its own next to the
// other refusals at dispatch ("50000") and at connection ("50002").
constexpr char kMissingValuesReturnCode[] = "50001";

}  // namespace

bool CheckRequiredValues(RunState& state) {
  bool present = false;
  RunTrapped(state, "CheckRequiredValues", [&] {
    struct Required {
      const char* name;
      std::string* target;
    };
    const Required required[] = {
        {"REQUEST_TYPE", &state.RequestType},
        {"REQUEST_METHOD", &state.RequestMethod},
        {"REQUEST_OBJECT_CID", &state.ObjectCid},
        {"REQUEST_OBJECT_ID", &state.ObjectId},
    };
    std::string missing;
    for (const Required& r : required) {
      *r.target = GetValueFromPair(state, r.name);
      if (r.target->empty()) {
        missing += '|';
        missing += r.name;
      }
    }
    if (missing.empty()) {
      present = true;
      return;
    }
    AppendToOutputData(state, "REQUEST_RETURN_CODE", kMissingValuesReturnCode);
    AppendToOutputData(state, "REQUEST_ERROR_MSG",
                       "The following required input value(s) is missing : " + missing);
  });
  return present;
}

}  // namespace kestrel
