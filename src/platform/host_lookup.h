#pragma once

#include <chrono>
#include <string>

namespace kestrel {

// How a look-up of a host name ended.
enum class HostLookupOutcome {
  kFound,     // the name has an address
  kUnknown,   // the name service answered that the name has none
  kFailed,    // the name service could not be asked, or gave up (no name server answered)
  kNoAnswer,  // nothing came back within the patience given
};

struct HostLookup {
  HostLookupOutcome outcome = HostLookupOutcome::kFailed;
  std::string detail;  // the system's words for a failure; empty otherwise
};

// Looks `host` up as a connection to it does (the hosts file, then the name
// servers the machine is configured with), on a thread of its own, and waits
// at most `patience` for the answer. A name written as an address needs no
// name service and is found at once. When no answer came in time, the
// look-up is left running (NoteThreadLeftRunning): the system gives no way to
// stop it.
HostLookup LookUpHost(const std::string& host, std::chrono::milliseconds patience);

// What an operator checks when looking up `host` does not answer: the name
// servers the machine asks, and a command that asks them, in a few words.
std::string NameServiceSettings(const std::string& host);

namespace platform_half {
// The system's own look-up, waiting as long as it takes.
HostLookup LookUpHostAndWait(const std::string& host);
}  // namespace platform_half

}  // namespace kestrel
