#pragma once

#include <optional>
#include <string>

#include "platform/run_error.h"

namespace kestrel {

struct RunState;
class RunJournal;

// The one event a failed run leaves in the system's event log (see
// platform/event_log.h), for administrators who watch that rather than the
// run journal: nothing for a run that did not fail (RunFailed); else the
// request's name and folder, the first failing return code (FirstFailingCode,
// or why there is none) and where the run's journal record is: the journal
// file with the record's "time" and "pid", or why there is none
// (`journal_failure` is why the journal was not written, if it was not).
std::optional<std::string> FailedRunEventText(const RunState& state, const RunJournal& journal,
                                              const std::optional<RunError>& journal_failure);

}  // namespace kestrel
