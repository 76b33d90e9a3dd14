/*
 * Asks the system resolver whether a host name resolves and sorts the answer into found, unknown
 * or failed. The addresses are freed unread, and the other two outcomes carry the resolver's own
 * message.
 */
#include "platform/host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

namespace kestrel {

namespace platform_half {

HostLookup LookUpHostAndWait(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status == 0) {
    freeaddrinfo(found);
    return HostLookup{HostLookupOutcome::kFound, {}};
  }
  // Not every C library defines EAI_NODATA, so it is compared only where it exists.
  const bool unknown = status == EAI_NONAME
#ifdef EAI_NODATA
                       || status == EAI_NODATA
#endif
      ;
  return HostLookup{unknown ? HostLookupOutcome::kUnknown : HostLookupOutcome::kFailed,
                    gai_strerror(status)};
}

}  // namespace platform_half

std::string NameServiceSettings(const std::string& host) {
  return "that the name servers in /etc/resolv.conf answer (getent hosts " + host + ")";
}

}  // namespace kestrel
