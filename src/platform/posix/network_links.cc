/*
 * Lists the process's open TCP sockets and shuts down those absent from an earlier list. A caller
 * keeps the result of OpenNetworkLinks and later passes it to ShutDownNetworkLinksOpenedSince,
 * which takes a fresh list and compares the two by descriptor number.
 */
#include "platform/network_links.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace kestrel {

namespace {

// A descriptor of a connected-or-connecting TCP socket (IPv4 or IPv6).
bool IsTcpSocket(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t type_size = sizeof type;
  if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &type_size) != 0 || type != SOCK_STREAM) {
    return false;
  }
  sockaddr_storage address{};
  socklen_t address_size = sizeof address;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &address_size) != 0) {
    return false;
  }
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// The process's descriptors, read from the system's list of them.
std::vector<int> OpenDescriptors() {
  std::vector<int> descriptors;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) directory = opendir("/dev/fd");
  if (directory == nullptr) return descriptors;
  // Reading the directory takes a descriptor of its own, which would be listed too although
  // closedir ends it below.
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", which hold no digits, and names with anything after the number.
    if (end == entry->d_name || *end != '\0' || number < 0 || number == own) continue;
    descriptors.push_back(static_cast<int>(number));
  }
  closedir(directory);
  return descriptors;
}

}  // namespace

NetworkLinks OpenNetworkLinks() {
  NetworkLinks links;
  for (int descriptor : OpenDescriptors()) {
    if (IsTcpSocket(descriptor)) links.handles.push_back(descriptor);
  }
  // The binary search in ShutDownNetworkLinksOpenedSince needs this order.
  std::sort(links.handles.begin(), links.handles.end());
  return links;
}

size_t ShutDownNetworkLinksOpenedSince(const NetworkLinks& before) {
  size_t count = 0;
  for (intptr_t handle : OpenNetworkLinks().handles) {
    if (std::binary_search(before.handles.begin(), before.handles.end(), handle)) continue;
    // Shut down but not closed: the number stays taken, so the socket's owner can still close it.
    // A socket that refuses, such as an unconnected one, is not counted.
    if (shutdown(static_cast<int>(handle), SHUT_RDWR) == 0) ++count;
  }
  return count;
}

}  // namespace kestrel
