#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

// The process's open network connections (TCP stream sockets), as the
// system identifies them. Used to cut a connection whose peer stalls: a
// library call blocked reading from a cut connection returns at once with a
// link failure.
struct NetworkLinks {
  std::vector<intptr_t> handles;  // sorted
};

// The TCP connections open in the process now. Empty where the system gives
// no way to list them (Windows).
NetworkLinks OpenNetworkLinks();

// Shuts down, for reading and writing, every TCP connection open now that is
// not in `before`; the descriptors stay open (their owner closes them).
// Returns how many were shut down. Does nothing and returns 0 where the
// system gives no way to list them (Windows).
size_t ShutDownNetworkLinksOpenedSince(const NetworkLinks& before);

}  // namespace kestrel
