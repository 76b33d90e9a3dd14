// The built Kestrelbatch run as a process, with the program's own timeouts,
// against a server that stalls or floods: the run ends (a hang would be cut
// by the test's ctest timeout), answers the timeout or the login failure, and
// writes its response. The bounds themselves are proved with short timeouts
// in odbc_misbehaving_peer_test.cc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/peer_install_test.h"
#include "support/peer_scenarios.h"

namespace kestrel::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class BatchOverMisbehavingOdbcTest : public PeerInstallTest {
 protected:
  // Runs a ticket list request against a peer playing `scenario`; returns
  // its response.
  std::string RunAgainst(const std::string& scenario) {
    StartPeer(scenario);
    install.WriteRequest("req7",
                         e2e::ProblemRequest(method_, "0001", "1234", {"REQUEST_SYSTEM|1|1|SAP"}));
    EXPECT_EQ(install.RunRequest("req7").exit_code, 0);
    EXPECT_TRUE(install.ResponseExists("req7"));
    return install.Response("req7");
  }

  std::string method_ = "REQUEST_QUERY";
};

// Pre-login answered, then nothing: the log-in gives up after the login
// timeout and margin, and the run answers the failure as for any log-in that
// could not be made.
TEST_F(BatchOverMisbehavingOdbcTest, SilentLoginIsAnsweredAsALoginTimeout) {
  const std::string response = RunAgainst(R"({"login": "silent_after_prelogin"})");
  EXPECT_EQ(response, kLoginTimeoutResponse);
}

// The ticket list stalls after its first rows: the rows read stay in the
// response, followed by the call's timeout.
TEST_F(BatchOverMisbehavingOdbcTest, StalledTicketListIsAnsweredWithTheCallTimeout) {
  const std::string response = RunAgainst(kTicketListStallsAfterTwoRows);
  EXPECT_EQ(response, kStalledTicketListResponse);
}

// A thousand error records on a lookup: the log holds the first 100 as "ADO
// Error" lines and one more line saying how many were left.
TEST_F(BatchOverMisbehavingOdbcTest, ErrorFloodIsLoggedUpToTheCap) {
  method_ = "REQUEST_OBJECT_PATH";
  const std::string response =
      RunAgainst(R"({"procedures": {"_GetObjectPath": {"error_count": 1000}}})");
  EXPECT_EQ(response, "");
  const std::vector<std::string> log = install.LogMessages();
  const auto ado_lines = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("ADO Error #", 0) == 0;
  });
  EXPECT_EQ(ado_lines, 101);
  EXPECT_THAT(log, Contains("ADO Error #-2147217900|Flood 1.|(Source: [FreeTDS][SQL "
                            "Server])|(SQL State: 42000)|(NativeError: 50000)"));
  EXPECT_THAT(log, Contains("ADO Error #-2147217900|\xE2\x80\xA6 and 900 more|(Source: "
                            "Kestrelbatch)|(SQL State: 42000)|(NativeError: 0)"));
}

}  // namespace
}  // namespace kestrel::testing
