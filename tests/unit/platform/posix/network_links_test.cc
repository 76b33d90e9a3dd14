#include "platform/network_links.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kestrel {
namespace {

// A descriptor closed when the test ends.
struct Descriptor {
  int fd;
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

bool Holds(const NetworkLinks& links, int fd) {
  return std::binary_search(links.handles.begin(), links.handles.end(), fd);
}

// A listener on a free 127.0.0.1 port, a client connected to it and the
// accepted end; and a pipe, which is no network link.
class NetworkLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.fd, 1), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    before = OpenNetworkLinks();
    client.fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    accepted.fd = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted.fd, 0);
  }

  Descriptor listener{socket(AF_INET, SOCK_STREAM, 0)};
  Descriptor client{-1};
  Descriptor accepted{-1};
  NetworkLinks before;
};

TEST_F(NetworkLinksTest, ListsTcpSocketsOnly) {
  Descriptor local(socket(AF_UNIX, SOCK_STREAM, 0));
  const NetworkLinks links = OpenNetworkLinks();
  EXPECT_TRUE(Holds(links, listener.fd));
  EXPECT_TRUE(Holds(links, client.fd));
  EXPECT_TRUE(Holds(links, accepted.fd));
  EXPECT_FALSE(Holds(links, local.fd));
}

TEST_F(NetworkLinksTest, ShutsDownOnlyTheLinksOpenedSince) {
  EXPECT_EQ(ShutDownNetworkLinksOpenedSince(before), 2u);  // the client and the accepted end
  char byte = 0;
  EXPECT_EQ(recv(client.fd, &byte, 1, 0), 0);  // a blocked read would return at once
  // The descriptors stay open for their owner; the listener still listens.
  EXPECT_TRUE(Holds(OpenNetworkLinks(), client.fd));
  int listening = 0;
  socklen_t size = sizeof listening;
  ASSERT_EQ(getsockopt(listener.fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size), 0);
  EXPECT_EQ(listening, 1);
}

}  // namespace
}  // namespace kestrel
