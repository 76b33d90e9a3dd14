#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/batch_run.h"
#include "support/tds_peer.h"

namespace kestrel::testing {

// The built program in a scratch installation whose login settings point at
// a TDS test peer started for the test. Skipped when the ODBC driver is not
// installed.
class PeerInstallTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the peer playing `scenario` and stores its server and login as
  // the installation's login settings.
  void StartPeer(const std::string& scenario);

  e2e::BatchInstall install;
  std::unique_ptr<TdsPeer> peer_;
};

}  // namespace kestrel::testing
