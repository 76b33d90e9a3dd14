#pragma once

#include <string_view>

namespace kestrel {

struct RunState;

// The answer of a lookup whose procedure returns one text: a non-empty value
// gives "0", "<procedure> completed without error." and the value under
// `answer_name`; the empty text gives "-30000" and "<procedure> failed.".
void AnswerTextLookup(RunState& state, std::string_view procedure, std::string_view answer_name,
                      std::string_view value);

}  // namespace kestrel
