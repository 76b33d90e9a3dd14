/*
 * Builds output lines of the form name|second|third|value and adds them to the run's OutputLines,
 * through one entry that traps errors and one that lets them travel to the caller.
 */
#include "files/response_data.h"

#include <string>

#include "files/trap.h"
#include "run/run_state.h"

namespace kestrel {

namespace {

void Append(RunState& state, std::string_view name, std::string_view value, int16_t second,
            int16_t third) {
  std::string line;
  // Sixteen covers three separators and two int16_t numbers of at most six characters each.
  line.reserve(name.size() + value.size() + 16);
  line += name;
  line += '|';
  line += std::to_string(second);
  line += '|';
  line += std::to_string(third);
  line += '|';
  line += value;
  state.OutputLines.push_back(std::move(line));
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
