#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/scoped_temp_dir.h"

namespace kestrel::testing {

// The one login a peer accepts. The password holds '{', ';', a blank and a
// trailing blank, so every connection also checks that the connection string
// quotes it.
inline constexpr char kPeerUser[] = "kestrel";
inline constexpr char kPeerPassword[] = "{pa;ss word ";

// One event of the peer's log (a JSON object per line).
using JsonValue = nlohmann::json;

// The project's TDS test server (tests/peers/tds_test_server.py) running as a
// child process on a free 127.0.0.1 port, answering from a JSON scenario.
// The peer accepts only kPeerUser with kPeerPassword, unless the scenario
// names its own "users".
// Stopped (SIGTERM) when the object goes; it also stops by itself after
// `max_seconds`, so a crashed test leaves nothing behind for long.
class TdsPeer {
 public:
  TdsPeer(const std::string& scenario_json, int max_seconds = 300);
  ~TdsPeer();
  TdsPeer(const TdsPeer&) = delete;
  TdsPeer& operator=(const TdsPeer&) = delete;

  int port() const { return port_; }
  // The Server setting that reaches the peer: "127.0.0.1,PORT".
  std::string server() const { return "127.0.0.1," + std::to_string(port_); }

  // Every event the peer logged so far (logins, SQL batches, RPCs), in order.
  std::vector<JsonValue> Events() const;
  // The RPC events, in order.
  std::vector<JsonValue> Rpcs() const;
  // The RPC events for `procedure`, in order.
  std::vector<JsonValue> Calls(const std::string& procedure) const;

 private:
  ScopedTempDir directory_{"kestrel-odbc-"};
  std::string log_path_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kestrel::testing
