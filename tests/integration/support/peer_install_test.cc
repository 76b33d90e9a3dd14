/*
 * Skips a test when the ODBC environment is not ready, and otherwise lets it start a peer whose
 * address and login become the installation's settings.
 */
#include "support/peer_install_test.h"

#include "support/odbc_test_environment.h"

namespace kestrel::testing {

void PeerInstallTest::SetUp() {
  std::string why;
  if (!PrepareOdbcTestEnvironment(why)) GTEST_SKIP() << why;
}

void PeerInstallTest::StartPeer(const std::string& scenario) {
  peer_ = std::make_unique<TdsPeer>(scenario);
  install.WriteRegistry(kPeerUser, kPeerPassword, peer_->server());
}

}  // namespace kestrel::testing
