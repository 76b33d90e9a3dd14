// POSIX keeps no event log of Windows's kind: monitoring reads the run journal.
#include "platform/event_log.h"

namespace kestrel {

void ReportErrorEvent(std::string_view) {}

}  // namespace kestrel
