#pragma once

#include <chrono>
#include <string_view>

namespace kestrel {

// The event source the Windows installer registers for the program (under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\EventLog\Application),
// its message file being Kestrelbatch.exe itself.
inline constexpr char kEventSource[] = "Kestrelbatch";

// The longest a run waits for the event log to take a report.
inline constexpr std::chrono::seconds kEventLogPatience{2};

// Reports `text` as one error event of kEventSource in the system's event
// log: on Windows the Application log (event 1, the text its one insertion
// string); on POSIX nothing, the run journal being the record there. Never
// throws and never holds a run up: a log that cannot be written is passed
// over, and a report not taken within kEventLogPatience is left behind.
void ReportErrorEvent(std::string_view text);

}  // namespace kestrel
