#include "run/response_data.h"

#include <charconv>
#include <string>

#include "files/log_text.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

namespace {

constexpr std::string_view kReturnCode = "REQUEST_RETURN_CODE";
constexpr std::string_view kMessage = "REQUEST_ERROR_MSG";
constexpr std::string_view kMessageCode = "REQUEST_ERROR_MSG_CODE";
constexpr std::string_view kSource = "REQUEST_ERROR_SOURCE";

// Whether `name` may be one the journal notes, told at a glance by the letter
// after "REQUEST_": the lines of a long answer (a ticket's fields) pass by
// here by the million.
constexpr bool MayBeNoted(std::string_view name) {
  constexpr size_t kAfterPrefix = std::string_view("REQUEST_").size();
  return name.size() >= kMessage.size() && (name[kAfterPrefix] == 'R' || name[kAfterPrefix] == 'E');
}
static_assert(MayBeNoted(kReturnCode) && MayBeNoted(kMessage) && MayBeNoted(kMessageCode) &&
              MayBeNoted(kSource));

// Notes a return code, and the message and source lines that follow it, for
// the run journal.
void NoteForJournal(RunRecord& record, std::string_view name, std::string_view value) {
  if (!MayBeNoted(name)) return;
  if (name == kReturnCode) {
    if (record.return_codes.size() >= RunRecord::kNotedReturnCodesMax) {
      ++record.return_codes_not_noted;
      return;
    }
    NotedReturnCode& noted = record.return_codes.emplace_back();
    noted.code = CutToBound(value, RunRecord::kNotedTextMaxBytes);
    noted.after_response = record.response_written || record.response_failure.has_value();
    return;
  }
  // Only the last code noted takes what follows it.
  if (record.return_codes.empty() || record.return_codes_not_noted > 0) return;
  NotedReturnCode& last = record.return_codes.back();
  if ((name == kMessage || name == kMessageCode) && last.message.empty()) {
    last.message = CutToBound(value, RunRecord::kNotedTextMaxBytes);
  } else if (name == kSource && last.source.empty()) {
    last.source = CutToBound(value, RunRecord::kNotedTextMaxBytes);
  }
}

void Append(RunState& state, std::string_view name, std::string_view value, int16_t second,
            int16_t third) {
  NoteForJournal(state.record, name, value);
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
