#include "dispatch/process_input.h"

#include <array>
#include <string>
#include <string_view>

#include "requests/request_handlers.h"
#include "run/log_file.h"
#include "run/request_file.h"
#include "run/response_data.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

using Handler = void (*)(RunState&);

// One row of the dispatch table: the routines that run for the type
// "REQUEST_PROBLEM", in order. Every listed method with the type
// "REQUEST_CHANGE" runs the placeholder; any other type does nothing.
struct DispatchRow {
  std::string_view method;
  std::array<Handler, 2> problem;
};

constexpr std::array<DispatchRow, 11> kDispatchTable{{
    {"REQUEST_ADD", {RequestProblemAdd, nullptr}},
    {"REQUEST_CLOSE", {RequestProblemClose, nullptr}},
    {"REQUEST_UPDATE", {RequestProblemUpdate, nullptr}},
    {"REQUEST_FIND", {PlaceholderNoAction, nullptr}},
    {"REQUEST_QUERY", {RequestProblemQuery, nullptr}},
    {"REQUEST_ENUM", {RequestProblemEnum, AddZEMNotSupported}},
    {"REQUEST_SCIM", {PlaceholderNoAction, nullptr}},
    {"REQUEST_CUSTOMER_ID", {RequestProblemCustomerID, nullptr}},
    {"REQUEST_OBJECT_PATH", {RequestProblemObjectPath, nullptr}},
    {"REQUEST_SYSTEM_CONFIGURATION", {RequestProblemSystemConfiguration, nullptr}},
    {"REQUEST_ZEM_SCIM", {RequestProblemZEMSCIM, nullptr}},
}};

const DispatchRow* FindRow(std::string_view method) {
  for (const DispatchRow& row : kDispatchTable) {
    if (row.method == method) return &row;
  }
  return nullptr;
}

}  // namespace

std::string EchoOfRequestValue(std::string_view value) {
  if (value.size() <= kEchoedValueMaxBytes) return std::string(value);
  // Cut before a UTF-8 sequence, never inside one.
  size_t cut = kEchoedValueMaxBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80; ++back)
    --cut;
  return std::string(value.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(value.size() - cut) +
         " more bytes)";
}

namespace {

void AnswerUnsupportedMethod(RunState& state) {
  // The method comes from the request: what is echoed of it is bounded, so a
  // huge value cannot swell the log and the response.
  const std::string method = EchoOfRequestValue(state.RequestMethod);
  RunTrapped(state, "ProcessInput",
             [&] { WriteToLogFile(state, "Unsupported method.|Method Value := " + method); });
  RunTrapped(state, "ProcessInput",
             [&] { AppendToOutputData(state, "REQUEST_RETURN_CODE", "50000"); });
  RunTrapped(state, "ProcessInput", [&] {
    AppendToOutputData(state, "REQUEST_ERROR_MSG",
                       "Request processor called {" + state.ProgramName() +
                           ".exe } does NOT support the " + method + " method.");
  });
  RunTrapped(state, "ProcessInput", [&] { AppendToOutputData(state, "REQUEST_METHOD", method); });
}

}  // namespace

void PlaceholderNoAction(RunState&) {}

void ProcessInput(RunState& state) {
  WriteToLogFile(state, "ProcessInput() called.");
  RunTrapped(state, "ProcessInput", [&] {
    state.RequestType = GetValueFromPair(state, "REQUEST_TYPE");
    state.RequestMethod = GetValueFromPair(state, "REQUEST_METHOD");
  });

  const DispatchRow* row = FindRow(state.RequestMethod);
  if (row == nullptr) {
    AnswerUnsupportedMethod(state);
    return;
  }
  if (state.RequestType == "REQUEST_PROBLEM") {
    for (Handler handler : row->problem) {
      if (handler != nullptr) handler(state);
    }
  } else if (state.RequestType == "REQUEST_CHANGE") {
    PlaceholderNoAction(state);
  }
}

}  // namespace kestrel
