/*
 * Judges a finished run from its RunRecord: whether it failed, and which code to name first, with
 * return codes taking precedence over logged errors.
 */
#include "run/run_record.h"

#include <algorithm>

namespace kestrel {

namespace {

// Compares text, not numbers: "00" or an empty code counts as failing.
bool IsFailingCode(const NotedReturnCode& noted) { return noted.code != "0"; }

}  // namespace

bool RunFailed(const RunRecord& record) {
  return !record.connection_opened || !record.response_written ||
         std::any_of(record.return_codes.begin(), record.return_codes.end(), IsFailingCode) ||
         !record.logged.empty();
}

std::string FirstFailingCode(const RunRecord& record) {
  const auto code =
      std::find_if(record.return_codes.begin(), record.return_codes.end(), IsFailingCode);
  if (code != record.return_codes.end()) return code->code;
  if (!record.logged.empty()) return std::to_string(record.logged.front().number);
  return {};
}

}  // namespace kestrel
