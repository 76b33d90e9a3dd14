// What monitoring and service managers take from the program as they are:
// the exit status on request, the journal's UTC time, "--metrics" over the
// journal files and "--probe" with its plugin statuses. Neither option
// leaves a trace of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

class OperatorKitTest : public SandboxInstallTest {
 protected:
  void SetUp() override {
    SandboxInstallTest::SetUp();
    install.environment["KESTRELBATCH_JOURNAL"] = NativePath(JournalPath());
  }
  std::string JournalPath() const { return install.root() + "/journal.jsonl"; }

  // Runs one of the whole-command-line options, which must write no log line
  // and no journal record.
  ProcessResult RunOption(const std::string& option,
                          const std::map<std::string, std::string>& environment = {}) {
    const std::string journal_before =
        fs::exists(JournalPath()) ? ReadFileText(JournalPath()) : std::string();
    const bool log_before = fs::exists(install.LogPath());
    const std::string log_text = log_before ? ReadFileText(install.LogPath()) : std::string();
    ProcessResult result = install.Run({option}, environment);
    EXPECT_EQ(fs::exists(JournalPath()) ? ReadFileText(JournalPath()) : std::string(),
              journal_before)
        << option << " wrote the journal";
    EXPECT_EQ(fs::exists(install.LogPath()), log_before) << option << " made the log";
    if (log_before) {
      EXPECT_EQ(ReadFileText(install.LogPath()), log_text) << option << " logged";
    }
    return result;
  }
};

TEST_F(OperatorKitTest, ExitStatusTellsAFailedRunOnlyWhenAsked) {
  install.WriteRequest("good", EnumRequest());
  install.WriteRequest("bad", UnsupportedRequest());
  const std::map<std::string, std::string> outcome = {{"KESTRELBATCH_EXIT_STATUS", "outcome"}};
  EXPECT_EQ(install.Run({"good", install.requests()}, outcome).exit_code, 0);
  EXPECT_EQ(install.Run({"bad", install.requests()}, outcome).exit_code, 1);
  EXPECT_EQ(install.Run({"bad", install.requests()}).exit_code, 0);
  EXPECT_EQ(install.Run({"bad", install.requests()}, {{"KESTRELBATCH_EXIT_STATUS", "x"}}).exit_code,
            0);
  // A run without a request fails as the journal counts it.
  EXPECT_EQ(install.Run({}, outcome).exit_code, 1);
}

TEST_F(OperatorKitTest, JournalRecordsCarryUtcEpochMilliseconds) {
  install.WriteRequest("good", EnumRequest());
  const auto before = std::chrono::system_clock::now();
  ASSERT_EQ(install.RunRequest("good").exit_code, 0);
  const auto after = std::chrono::system_clock::now();
  const nlohmann::json record = nlohmann::json::parse(ReadFileText(JournalPath()));
  const int64_t ms = record.at("time_unix_ms").get<int64_t>();
  const auto epoch_ms = [](auto t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  EXPECT_GE(ms, epoch_ms(before) - 1000);
  EXPECT_LE(ms, epoch_ms(after) + 1000);
}

// Records of the rotated journal count too; the text is what the collector
// reads (its rules are checked in the unit tests).
TEST_F(OperatorKitTest, MetricsCountTheCurrentAndTheRotatedJournal) {
  install.WriteRequest("good", EnumRequest());
  install.WriteRequest("bad", UnsupportedRequest());
  ASSERT_EQ(install.RunRequest("good").exit_code, 0);
  fs::rename(JournalPath(), JournalPath() + ".1");  // as log rotation moves it
  ASSERT_EQ(install.RunRequest("good").exit_code, 0);
  ASSERT_EQ(install.RunRequest("bad").exit_code, 0);
  std::ofstream(JournalPath(), std::ios::app) << "{\"time\":\"torn\n";

  const ProcessResult result = RunOption("--metrics");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(result.output,
              AllOf(HasSubstr("\nkestrelbatch_runs_total{outcome=\"failed\"} 1\n"),
                    HasSubstr("\nkestrelbatch_runs_total{outcome=\"succeeded\"} 2\n"),
                    HasSubstr("\nkestrelbatch_return_codes_total{code=\"0\",source=\"\"} 2\n"),
                    HasSubstr("\nkestrelbatch_run_duration_seconds_count 3\n"),
                    HasSubstr("\nkestrelbatch_journal_unreadable_lines_total 1\n"),
                    HasSubstr("\nkestrelbatch_last_success_timestamp_seconds 1")));

  // Without a journal there is nothing to count: said, and no text.
  install.environment.erase("KESTRELBATCH_JOURNAL");
  const ProcessResult none = install.Run({"--metrics"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_THAT(none.output, HasSubstr("no run journal is kept"));
  EXPECT_THAT(none.output, ::testing::Not(HasSubstr("# TYPE")));
}

TEST_F(OperatorKitTest, ProbeStatusesFollowThePluginConventions) {
  // Settings only their owner reads, so the check itself has nothing to warn of.
  fs::permissions(install.environment.at("KESTRELBATCH_REGISTRY"),
                  fs::perms::owner_read | fs::perms::owner_write);
  ProcessResult result = RunOption("--probe");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(result.output,
              StartsWith("KESTRELBATCH OK - a request could run; 0 of 0 runs failed in the last "
                         "60 min | failed_runs=0;1;5;0 runs=0;;;0 check_problems=0;;;0 "
                         "check_warnings=0;;;0 check_time="));
  EXPECT_THAT(result.output, HasSubstr("\nLogin settings\n"));

  install.WriteRequest("bad", UnsupportedRequest());
  ASSERT_EQ(install.RunRequest("bad").exit_code, 0);
  result = RunOption("--probe");
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output,
              AllOf(StartsWith("KESTRELBATCH WARNING - a request could run; 1 of 1 runs failed"),
                    HasSubstr("\nfailed run bad at ")));
  result = RunOption("--probe", {{"KESTRELBATCH_PROBE_FAILED_CRITICAL", "1"}});
  EXPECT_EQ(result.exit_code, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr("| failed_runs=1;1;1;0 runs=1;;;0"));

  result = RunOption("--probe", {{"KESTRELBATCH_PROBE_WINDOW_MINUTES", "ten"}});
  EXPECT_EQ(result.exit_code, 3) << result.output;
  EXPECT_THAT(result.output,
              StartsWith("KESTRELBATCH UNKNOWN - KESTRELBATCH_PROBE_WINDOW_MINUTES=\"ten\" is not "
                         "a whole number"));

  // What --check fails is CRITICAL, the first problem in the summary.
  fs::remove(install.DeskPath());
  result = RunOption("--probe");
  EXPECT_EQ(result.exit_code, 2) << result.output;
  EXPECT_THAT(result.output, StartsWith("KESTRELBATCH CRITICAL - a request could not run: desk "));
  std::istringstream lines(result.output);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first.find('|'), first.rfind('|')) << "one performance data part: " << first;
}

// The request folders the environment names: a missing one fails, a folder
// anyone may write is a warning; the journal must be a file that takes lines.
TEST_F(OperatorKitTest, CheckLooksIntoRequestFoldersAndTheJournal) {
  const std::string open_folder = install.root() + "/open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);
  const std::string missing = install.root() + "/missing";
  install.environment["KESTRELBATCH_CHECK_FOLDERS"] =
      NativePath(install.requests()) + ":" + open_folder + ":" + missing;
  if (TestingWindowsBuild()) GTEST_SKIP() << "POSIX folder modes";
  ProcessResult result = RunOption("--check");
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output,
              AllOf(HasSubstr("ok    request folder " + install.requests() + " takes answers\n"),
                    HasSubstr("WARN  its group or others may write request folder " + open_folder +
                              " (mode 0777)"),
                    HasSubstr("FAIL  request folder " + missing + " does not exist\n"),
                    HasSubstr("A request could not run: 1 problem above.")));

  install.environment.erase("KESTRELBATCH_CHECK_FOLDERS");
  fs::create_directory(JournalPath());
  result = RunOption("--check");
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output, HasSubstr("FAIL  run journal " + JournalPath() +
                                       " is a directory, not a regular file; runs would go "
                                       "unrecorded\n"));
}

// A desk file that is no desk is one cause, counted once; the example's
// placeholder password is named, and the refused log-in it leads to is not
// counted again.
TEST_F(OperatorKitTest, CheckCountsOneCauseOnce) {
  std::ofstream(install.bin() + "/notes.txt") << "not a desk\n";
  install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                        "sandbox:notes.txt");
  ProcessResult result = RunOption("--check");
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output, HasSubstr("A request could not run: 1 problem above."));

  install.WriteRegistry(BatchInstall::kDeskLogin, "change-me", "sandbox:desk.sqlite");
  result = RunOption("--check");
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output,
              AllOf(HasSubstr("FAIL  value \"Password\" is still the example's placeholder "
                              "\"change-me\"\n"),
                    HasSubstr("so the log-in as kestrel failed"),
                    HasSubstr("A request could not run: 1 problem above.")));
}

}  // namespace
}  // namespace kestrel::e2e
