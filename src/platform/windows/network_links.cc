#include "platform/network_links.h"

namespace kestrel {

// Windows gives a process no list of its own sockets that a library's
// connection could be found in; there the driver's own timeouts bound a
// stalled peer.
NetworkLinks OpenNetworkLinks() { return {}; }

size_t ShutDownNetworkLinksOpenedSince(const NetworkLinks&) { return 0; }

}  // namespace kestrel
