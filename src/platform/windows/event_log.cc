// The Application event log, through the event source the installer
// registers.
#include "platform/event_log.h"

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/windows/win32.h"

namespace kestrel {

namespace {

// Event 1 of the message table built into Kestrelbatch.exe (events.mc): an
// error whose text is its one insertion string.
constexpr DWORD kFailedRunEvent = 0xC0000001;

void Report(const std::wstring& text) {
  const HANDLE source = ::RegisterEventSourceW(nullptr, WideFromUtf8(kEventSource).c_str());
  if (source == nullptr) return;
  const wchar_t* strings[] = {text.c_str()};
  ::ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, kFailedRunEvent, nullptr, 1, 0, strings, nullptr);
  ::DeregisterEventSource(source);
}

}  // namespace

void ReportErrorEvent(std::string_view text) {
  try {
    // On a thread of its own, so a log service that does not answer holds
    // the run up for kEventLogPatience at most; the process's end takes the
    // thread with it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> reported = done->get_future();
    std::thread([wide = WideFromUtf8(text), done] {
      Report(wide);
      done->set_value();
    }).detach();
    reported.wait_for(kEventLogPatience);
  } catch (...) {
    // No thread could be made: the event is passed over, as a log that
    // cannot be written is.
  }
}

}  // namespace kestrel
