#include "platform/host_lookup.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrel {
namespace {

using std::chrono::seconds;

// An address needs no name service: it is found at once, wherever the test
// runs (the cases that need a silent name server are integration tests).
TEST(HostLookupTest, AnAddressIsFoundWithoutTheNameService) {
  EXPECT_EQ(LookUpHost("127.0.0.1", seconds(30)).outcome, HostLookupOutcome::kFound);
  EXPECT_EQ(LookUpHost("::1", seconds(30)).outcome, HostLookupOutcome::kFound);
}

TEST(HostLookupTest, TheFixNamesTheHostToTry) {
  EXPECT_NE(NameServiceSettings("dbhost").find("dbhost"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
