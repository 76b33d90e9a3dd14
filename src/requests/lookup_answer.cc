/*
 * Turns the text a lookup procedure returned into response entries; on the empty text no entry is
 * made under the answer name.
 */
#include "requests/lookup_answer.h"

#include <string>

#include "run/response_data.h"

namespace kestrel {

void AnswerTextLookup(RunState& state, std::string_view procedure, std::string_view answer_name,
                      std::string_view value) {
  // Copied to a std::string because + does not join a string_view to a literal.
  const std::string name(procedure);
  if (!value.empty()) {
    AppendToOutputData(state, "REQUEST_RETURN_CODE", "0");
    AppendToOutputData(state, "REQUEST_ERROR_MSG", name + " completed without error.");
    AppendToOutputData(state, answer_name, value);
  } else {
    AppendToOutputData(state, "REQUEST_RETURN_CODE", "-30000");
    AppendToOutputData(state, "REQUEST_ERROR_MSG", name + " failed.");
  }
}

}  // namespace kestrel
