#include "platform/host_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/windows/win32.h"

namespace kestrel {

namespace platform_half {

HostLookup LookUpHostAndWait(const std::string& host) {
  // Windows Sockets must be started in a process before its first look-up;
  // the driver starts it again for itself.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return HostLookup{HostLookupOutcome::kFailed, "Windows Sockets did not start"};
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int status = GetAddrInfoW(WideFromUtf8(host).c_str(), nullptr, &hints, &found);
  if (status == 0) {
    FreeAddrInfoW(found);
    return HostLookup{HostLookupOutcome::kFound, {}};
  }
  const bool unknown = status == WSAHOST_NOT_FOUND || status == WSANO_DATA;
  return HostLookup{unknown ? HostLookupOutcome::kUnknown : HostLookupOutcome::kFailed,
                    "Windows Sockets error " + std::to_string(status)};
}

}  // namespace platform_half

std::string NameServiceSettings(const std::string& host) {
  return "that the DNS servers of the network settings answer (nslookup " + host + ")";
}

}  // namespace kestrel
