/*
 * Writes a trapped error into the response and keeps any failure of that writing to itself.
 */
#include "run/error_report.h"

#include <string>

#include "run/response_data.h"
#include "run/run_state.h"

namespace kestrel {

void AppendErrorToOutputData(RunState& state, int32_t number, std::string_view description,
                             std::string_view routine_name) {
  // One try spans the three lines, so a failure at the second keeps the first and skips the third.
  try {
    AppendResponseLine(state, "REQUEST_RETURN_CODE", std::to_string(number));
    AppendResponseLine(state, "REQUEST_ERROR_MSG", description);
    AppendResponseLine(state, "REQUEST_ERROR_SOURCE",
                       state.ProgramName() + std::string(routine_name));
  } catch (...) {
    // Reporting never recurses: stop quietly, keeping the lines already appended.
  }
}

}  // namespace kestrel
