// The built Kestrelbatch, with the program's own timeouts, where the bound of
// a database step cannot lean on anything but the clock: /proc hidden (a
// mount namespace with an empty /proc), and a name server that never
// answers (a resolv.conf bound over the machine's, naming a UDP listener on
// a loopback address that reads nothing). Each run ends with its timeout
// answered and its response written; a run that did not end within a
// generous bound is killed, and the test fails. Needs root and unshare(1):
// skipped otherwise.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/peer_install_test.h"
#include "support/peer_scenarios.h"

namespace kestrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Far past every bound (a log-in 20 s, a call 35 s), far below the test's own timeout.
constexpr int kGenerousSeconds = 75;

class WallClockBoundTest : public PeerInstallTest {
 protected:
  void SetUp() override {
    PeerInstallTest::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
    if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/unshare";
    const e2e::ProcessResult probe =
        e2e::RunProcess({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"});
    if (probe.exit_code != 0) GTEST_SKIP() << "no mount namespace here: " << probe.output;
  }

  // Runs the installed program with `args` in a mount namespace of its own
  // after the shell command `prepare` (mounts), killed after kGenerousSeconds.
  e2e::ProcessResult RunInNamespace(const std::string& prepare,
                                    const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        "/usr/bin/unshare",
        "-m",
        "--propagation",
        "private",
        "/bin/sh",
        "-c",
        prepare + " && exec timeout -s KILL " + std::to_string(kGenerousSeconds) + " \"$@\"",
        "sh",
        install.bin() + "/" + e2e::BatchProgramFileName()};
    argv.insert(argv.end(), args.begin(), args.end());
    return e2e::RunProcess(argv, install.environment);
  }

  // A ticket list request, run in the namespace; returns its response.
  std::string RunRequest(const std::string& prepare) {
    install.WriteRequest(
        "req7", e2e::ProblemRequest("REQUEST_QUERY", "0001", "1234", {"REQUEST_SYSTEM|1|1|SAP"}));
    const e2e::ProcessResult result = RunInNamespace(prepare, {"req7", install.requests()});
    EXPECT_EQ(result.exit_code, 0)
        << "the run did not end within " << kGenerousSeconds << " s: " << result.output;
    return install.ResponseExists("req7") ? install.Response("req7") : "(no response)";
  }
};

constexpr char kHideProc[] = "mount -t tmpfs none /proc";

TEST_F(WallClockBoundTest, TrickledLogInEndsWithoutProc) {
  StartPeer(R"({"login": "trickle", "trickle_seconds": 1})");
  EXPECT_EQ(RunRequest(kHideProc), kLoginTimeoutResponse);
}

TEST_F(WallClockBoundTest, StallMidResultEndsWithoutProc) {
  StartPeer(kTicketListStallsAfterTwoRows);
  EXPECT_EQ(RunRequest(kHideProc), kStalledTicketListResponse);
}

// A name server that takes the queries and never answers, with the patience
// the issue met (30 s a try, 3 tries): the log-in, which starts with the
// lookup, ends within its time, and --check names name resolution.
TEST_F(WallClockBoundTest, SilentNameServerEndsTheLogInAndCheckNamesIt) {
  const char* const kSilentServer = "127.0.0.153";
  const int listener = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  inet_pton(AF_INET, kSilentServer, &address.sin_addr);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(listener);
    GTEST_SKIP() << "cannot listen on " << kSilentServer << ":53";
  }
  const std::string resolv = install.root() + "/resolv.conf";
  std::ofstream(resolv) << "nameserver " << kSilentServer << "\noptions timeout:30 attempts:3\n";
  const std::string prepare = "mount --bind " + resolv + " /etc/resolv.conf";

  StartPeer("{}");
  // A name no hosts file holds: only the name server could answer it.
  install.WriteRegistry(kPeerUser, kPeerPassword,
                        "kestrel-db.example.test," + std::to_string(peer_->port()));
  EXPECT_EQ(RunRequest(prepare), kLoginTimeoutResponse);

  const e2e::ProcessResult check = RunInNamespace(prepare, {"--check"});
  EXPECT_EQ(check.exit_code, 1) << check.output;
  EXPECT_THAT(check.output,
              HasSubstr("FAIL  the name lookup of \"kestrel-db.example.test\" gave no answer in "));
  EXPECT_THAT(check.output,
              HasSubstr("hint  name resolution, not the server, is where the time goes: check "
                        "that the name servers in /etc/resolv.conf answer (getent hosts "
                        "kestrel-db.example.test)"));
  EXPECT_THAT(check.output, Not(HasSubstr("firewall")));
  close(listener);
}

}  // namespace
}  // namespace kestrel::testing
