#include "run/response_data.h"

#include <charconv>
#include <string>

#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

void Append(RunState& state, std::string_view name, std::string_view value, int16_t second,
            int16_t third) {
  if (second == 1 && third == 1) {  // nearly every line: no numbers to format
    state.OutputLines.Append({name, "|1|1|", value});
    return;
  }
  char second_text[8];
  char third_text[8];
  const char* second_end = std::to_chars(second_text, second_text + sizeof second_text, second).ptr;
  const char* third_end = std::to_chars(third_text, third_text + sizeof third_text, third).ptr;
  state.OutputLines.Append({name, "|", std::string_view(second_text, second_end - second_text), "|",
                            std::string_view(third_text, third_end - third_text), "|", value});
}

}  // namespace

void AppendToOutputData(RunState& state, std::string_view name, std::string_view value,
                        int16_t second, int16_t third) {
  RunTrapped(state, "AppendToOutputData", [&] { Append(state, name, value, second, third); });
}

void AppendResponseLine(RunState& state, std::string_view name, std::string_view value) {
  Append(state, name, value, 1, 1);
}

}  // namespace kestrel
