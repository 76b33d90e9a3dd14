/*
 * Runs the TDS test server as a child process and reads back what it logged. The constructor
 * writes the scenario, spawns the server and waits for a port number in the port file; the
 * destructor stops the child and reaps it. Events reads the log file afresh on each call, Rpcs
 * filters its result and Calls filters that of Rpcs, so a result is a snapshot of the log at that
 * moment.
 */
#include "support/tds_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kestrel::testing {

TdsPeer::TdsPeer(const std::string& scenario_json, int max_seconds)
    : log_path_(directory_.File("peer-log.jsonl")) {
  const std::string scenario_path = directory_.File("scenario.json");
  const std::string port_path = directory_.File("port");
  JsonValue scenario = JsonValue::parse(scenario_json);
  // The nested braces make a JSON object that maps the user name to the password, because nlohmann
  // takes a list of pairs starting with strings for an object.
  if (!scenario.contains("users")) scenario["users"] = {{kPeerUser, kPeerPassword}};
  std::ofstream(scenario_path) << scenario.dump();

  std::vector<std::string> args = {KESTREL_PYTHON, KESTREL_TDS_PEER, "--scenario",
                                   scenario_path,  "--port",         "0",
                                   "--port-file",  port_path,        "--log",
                                   log_path_,      "--max-seconds",  std::to_string(max_seconds)};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must be complete before the loop and
  // stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start the TDS test peer");

  // The peer writes its port file atomically once it listens.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(port_path);
    // The server was given port 0, so its real port is known only from this file. While the file
    // is missing or empty the read fails and the loop tries again.
    if (in >> port_ && port_ > 0) return;
    int status = 0;
    // WNOHANG makes waitpid return 0 at once while the child runs, so a server that dies early is
    // reported here and not after the 20-second deadline.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the TDS test peer exited at start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("the TDS test peer did not start listening");
}

TdsPeer::~TdsPeer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child and makes sure it has ended before directory_ is destroyed, which
    // happens after this body.
    waitpid(pid_, &status, 0);
  }
  if (std::getenv("KESTREL_KEEP_PEER_FILES")) directory_.Keep();  // for a look at the peer's log
}

std::vector<JsonValue> TdsPeer::Events() const {
  std::vector<JsonValue> events;
  std::ifstream in(log_path_);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) events.push_back(JsonValue::parse(line));
  }
  return events;
}

std::vector<JsonValue> TdsPeer::Rpcs() const {
  std::vector<JsonValue> rpcs;
  for (const JsonValue& event : Events()) {
    if (event.at("event").get<std::string>() == "rpc") rpcs.push_back(event);
  }
  return rpcs;
}

std::vector<JsonValue> TdsPeer::Calls(const std::string& procedure) const {
  std::vector<JsonValue> calls;
  for (const JsonValue& rpc : Rpcs()) {
    if (rpc.at("procedure").get<std::string>() == procedure) calls.push_back(rpc);
  }
  return calls;
}

}  // namespace kestrel::testing
