// Runs started at once share one log file: every event still lands as one
// whole, dated line, and none is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

using ParallelLogTest = SandboxInstallTest;

TEST_F(ParallelLogTest, EveryLineOfParallelRunsIsWholeAndCounted) {
  const std::vector<std::string> request = UnsupportedRequest();
  // One run alone shows the lines a run writes; its request name is the only
  // part that differs between runs.
  install.WriteRequest("solo", request);
  install.RunRequest("solo");
  std::vector<std::string> solo = install.LogMessages();
  ASSERT_GT(solo.size(), 5u);
  std::filesystem::remove(install.LogPath());

  constexpr int kWorkers = 16;
  constexpr int kRunsEach = 4;
  const std::map<std::string, ProcessResult> runs =
      install.RunSideBySide(request, kWorkers, kRunsEach);

  static const std::regex kLine(
      R"((\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} [AP]M)?) - ([^\r\n]*))");
  std::map<std::string, int> seen;
  const std::string log = ReadFileText(install.LogPath());
  ASSERT_EQ(log.substr(log.size() - 2), "\r\n");
  const std::vector<std::string> lines = SplitCrLf(log);
  for (const std::string& line : lines) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, kLine)) << "torn: " << line;
    // Fold the request name back to the solo run's.
    ++seen[std::regex_replace(parts[3].str(), std::regex(R"(([/\\])w\d+r\d+\.in)"), "$1solo.in")];
  }
  std::map<std::string, int> expected;
  for (const std::string& message : solo) expected[message] += kWorkers * kRunsEach;
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(lines.size(), solo.size() * kWorkers * kRunsEach);
  for (const auto& [name, run] : runs) {
    EXPECT_EQ(install.Response(name), install.Response("solo"))
        << name << " exited " << run.exit_code << ":\n"
        << run.output;
  }
}

}  // namespace
}  // namespace kestrel::e2e
