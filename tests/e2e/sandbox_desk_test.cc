// The sandbox desk behind the executable: the out-of-the-box demonstration,
// refused database log-ins, and many runs sharing one desk file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// scripts/demo.sh of the source tree this test was built from.
// (A build path, not __FILE__: a compiler cache may make that relative.)
std::string DemoScript() { return (fs::path(KESTREL_SOURCE_DIR) / "scripts" / "demo.sh").string(); }

// Runs the demonstration script against a fresh installation folder, so what a run finds there was
// put there by the test or by an earlier run in it.
class DemoScriptTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from here, so on a Windows build nothing is copied and the test body does
  // not run.
  void SetUp() override {
    if (TestingWindowsBuild()) GTEST_SKIP() << "the demonstration script drives the Linux programs";
    // BatchInstall copies just the batch program, while the script is handed this one folder, so
    // the sandbox tool has to be put beside it.
    fs::copy_file(KESTREL_SANDBOX_TOOL_PATH, install.bin() + "/kestrel-sandbox");
  }
  // The registry file the script and the runs use is the default one beside
  // the executable (BatchInstall names that same file).
  ProcessResult RunDemo(const std::string& user_password = "") {
    // A copy, so the password lasts for this run and does not stay in the installation's own
    // environment.
    std::map<std::string, std::string> environment = install.environment;
    // Set even when empty: RunProcess lets these entries win over the caller's environment, so a
    // value left in the developer's shell cannot reach the script.
    environment["KESTREL_DEMO_USER_PASSWORD"] = user_password;
    return RunProcess({"/bin/bash", DemoScript(), install.bin()}, environment);
  }
  std::string RegistryPath() const { return install.bin() + "/Kestrelbatch.reg"; }
  BatchInstall install;
};

// Each printed response: its title and a line only a successful answer holds.
const std::vector<std::pair<std::string, std::string>> kDemoAnswers = {
    {"=== ticket create (create.out)", "REQUEST_ERROR_MSG|1|1|Problem Ticked Created."},
    {"=== ticket query (query.out)",
     "REQUEST_ERROR_MSG|1|1|Problem Query completed without error."},
    {"=== ticket update (update.out)", "REQUEST_ERROR_MSG|1|1|Problem Ticked Updated."},
    {"=== ticket close (close.out)", "REQUEST_ERROR_MSG|1|1|Problem Ticked Closed."},
    {"=== enumerations (enum.out)", "REQUEST_ENUM_VALUE|1|1|PROBLEM_CODE,NET01"},
    {"=== customer id (customer.out)", "ZEM_CUSTOMER_ID|1|1|CUST-1001"},
    {"=== system configuration (configuration.out)", "SMTP_HOST|1|1|mail.example.net"},
    {"=== object path (path.out)", "OBJECT_PATH|1|1|/Harbourview/Production/Web/web-01"},
    {"=== SCIM item (scim.out)", "OBJECT_PATH|1|1|WEBSHOP"},
};

TEST_F(DemoScriptTest, FirstRunCreatesSettingsAndDeskAndPrintsEveryAnswer) {
  const ProcessResult demo = RunDemo();
  ASSERT_EQ(demo.exit_code, 0) << demo.output;
  EXPECT_THAT(demo.output, HasSubstr("created settings " + RegistryPath()));
  EXPECT_THAT(demo.output, HasSubstr("created desk " + install.DeskPath()));
  size_t position = 0;
  // Each search starts just past the previous title, so the answers must appear in the order of
  // the table as well as be present.
  for (const auto& [title, answer] : kDemoAnswers) {
    const size_t title_at = demo.output.find(title, position);
    ASSERT_NE(title_at, std::string::npos) << title << " missing or out of order:\n" << demo.output;
    // The extra 4 steps over this title's own "=== ", which would otherwise be found again and
    // leave an empty section.
    const size_t next_title = demo.output.find("=== ", title_at + 4);
    // For the last title next_title is npos; the difference is then still larger than what is
    // left, and substr stops at the end of the output.
    const std::string printed = demo.output.substr(title_at, next_title - title_at);
    // Both lines are looked for inside this one section, so a success printed under another title
    // cannot cover for a failure here.
    EXPECT_THAT(printed, AllOf(HasSubstr("REQUEST_RETURN_CODE|1|1|0\n"), HasSubstr(answer + "\n")))
        << printed;
    position = title_at + 1;
  }
  // The settings hold the database password: readable by their owner only.
  struct stat settings {};
  ASSERT_EQ(::stat(RegistryPath().c_str(), &settings), 0);
  // The mask 077 picks the group and other bits: a mode of 0600 gives 0, while 0640 gives 040 and
  // fails.
  EXPECT_EQ(settings.st_mode & 077, 0u);
  EXPECT_THAT(ReadFileText(install.LogPath()), Not(HasSubstr("ADO Error")));
}

TEST_F(DemoScriptTest, SecondRunKeepsTheSettingsAndTheDesk) {
  ASSERT_EQ(RunDemo().exit_code, 0);
  const std::string settings_before = ReadFileText(RegistryPath());
  const ProcessResult second = RunDemo();
  ASSERT_EQ(second.exit_code, 0) << second.output;
  EXPECT_THAT(second.output, HasSubstr("using existing settings " + RegistryPath()));
  EXPECT_THAT(second.output, HasSubstr("using existing desk " + install.DeskPath()));
  // The whole text is compared, so a settings file written anew with other values fails even if it
  // would work as well.
  EXPECT_EQ(ReadFileText(RegistryPath()), settings_before);
  // The first run's ticket is still there, closed; the second run's follows it.
  EXPECT_THAT(second.output, HasSubstr("REQUEST_PROBLEM_ID|1|1|PRB0000004\n"));
  // A new desk starts with two tickets and each run adds one, which makes four. Index 2 is
  // therefore the first run's ticket.
  const std::vector<ListedRow> tickets = ListDesk("tickets", install.DeskPath());
  ASSERT_EQ(tickets.size(), 4u);
  EXPECT_EQ(Column(tickets[2], "problem_id"), "PRB0000003");
  EXPECT_EQ(Column(tickets[2], "status"), "Closed");
}

TEST_F(DemoScriptTest, UsersOwnSettingsAreUsedAndLeftAlone) {
  // This writes the registry file that RegistryPath() names, so it must come before the text is
  // saved for the comparison below.
  install.CreateSandboxDesk();  // the user's own desk and settings, with their own passwords
  const std::string settings_before = ReadFileText(RegistryPath());
  const ProcessResult demo = RunDemo(BatchInstall::kDeskUserPassword);
  ASSERT_EQ(demo.exit_code, 0) << demo.output;
  EXPECT_EQ(ReadFileText(RegistryPath()), settings_before);
  EXPECT_THAT(demo.output, HasSubstr("REQUEST_ERROR_MSG|1|1|Problem Ticked Closed.\n"));
}

// Leaves req42.in ready in the base class's installation. Each test then overwrites the registry
// file, so the log-in settings are what differs between them.
class SandboxLoginTest : public SandboxInstallTest {
 protected:
  void SetUp() override {
    SandboxInstallTest::SetUp();
    install.WriteRequest("req42", EnumRequest());
  }
};

TEST_F(SandboxLoginTest, WrongDatabasePasswordIsRefusedAsSqlServerRefusesIt) {
  // The user and the desk are the right ones, which leaves the password as the one reason to
  // refuse.
  install.WriteRegistry(BatchInstall::kDeskLogin, "not-the-password", "sandbox:desk.sqlite");
  // A refused log-in still ends with exit code 0; the failure is told in the response file, so the
  // exit code alone proves nothing here.
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  EXPECT_EQ(install.Response("req42"),
            CrLfText({"REQUEST_RETURN_CODE|1|1|-2147217843",
                      "REQUEST_ERROR_MSG|1|1|Login failed for user 'kestrel'.",
                      "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase"}));
  // The run must stop at the log-in: a log line from the enumeration step would mean the request
  // was carried on without a connection.
  EXPECT_THAT(install.LogMessages(), Not(::testing::Contains(HasSubstr("RequestProblemEnum"))));
  EXPECT_THAT(ReadFileText(install.LogPath()), Not(HasSubstr("not-the-password")));
}

TEST_F(SandboxLoginTest, MissingDeskFileIsReportedAndNeverCreated) {
  const std::string missing = install.bin() + "/no-such-desk.sqlite";
  // The settings give a bare file name, while the checks below look beside the executable, where
  // desk.sqlite is named the same way.
  install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                        "sandbox:no-such-desk.sqlite");
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  const std::vector<std::string> response = SplitCrLf(install.Response("req42"));
  // ASSERT rather than EXPECT, since the lines below index the response and would read past a
  // shorter one.
  ASSERT_EQ(response.size(), 3u) << install.Response("req42");
  // Ends in the minus sign: any negative code will do, and the message line is what tells the
  // cause.
  EXPECT_THAT(response[0], HasSubstr("REQUEST_RETURN_CODE|1|1|-"));
  EXPECT_THAT(response[1], AllOf(HasSubstr("REQUEST_ERROR_MSG|1|1|Cannot open database"),
                                 HasSubstr("no-such-desk.sqlite")));
  EXPECT_EQ(response[2], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase");
  for (const auto& entry : fs::directory_iterator(install.bin())) {
    // Matches part of the name, so a side file such as no-such-desk.sqlite-journal is caught too,
    // which the exists() check below would miss.
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("no-such-desk")))
        << "created by the run";
  }
  EXPECT_FALSE(fs::exists(missing));
}

using SandboxParallelRunsTest = SandboxInstallTest;

TEST_F(SandboxParallelRunsTest, FiftySimultaneousCreatesGiveFiftyTickets) {
  constexpr int kRuns = 50;
  // All requests are written before the first run starts, so the runs follow each other closely
  // enough to overlap.
  for (int i = 0; i < kRuns; ++i) {
    install.WriteRequest(
        "create" + std::to_string(i),
        ProblemRequest("REQUEST_ADD", "0001", "1",
                       TicketFields("3", "SW01", "parallel run " + std::to_string(i))));
  }
  std::vector<std::future<ProcessResult>> runs;
  for (int i = 0; i < kRuns; ++i) {
    // launch::async matters: with the default policy a call may be put off until get(), and the
    // runs would then go one after another. Each run has its own request name, so no two share a
    // request or response file.
    runs.push_back(std::async(std::launch::async, [this, i] {
      return install.RunRequest("create" + std::to_string(i));
    }));
  }
  // get() waits for the run, so after this loop all fifty have ended and the desk and the log can
  // be read at rest.
  for (auto& run : runs) EXPECT_EQ(run.get().exit_code, 0);

  std::set<std::string> problem_ids;
  for (int i = 0; i < kRuns; ++i) {
    const std::string response = install.Response("create" + std::to_string(i));
    const std::vector<std::string> lines = SplitCrLf(response);
    ASSERT_EQ(lines.size(), 4u) << "run " << i << ":\n" << response;
    EXPECT_EQ(lines[0], "REQUEST_RETURN_CODE|1|1|0");
    EXPECT_EQ(lines[1], "REQUEST_ERROR_MSG|1|1|Problem Ticked Created.");
    // The third line carries the new ticket's number. The set drops repeats, so fifty entries mean
    // no number was given out twice.
    problem_ids.insert(lines[2]);
  }
  EXPECT_EQ(problem_ids.size(), static_cast<size_t>(kRuns));

  const std::string desk = install.DeskPath();
  const std::vector<ListedRow> tickets = ListDesk("tickets", desk);
  // The 2 stands for the tickets a new desk starts with.
  EXPECT_EQ(tickets.size(), 2u + kRuns);
  std::set<std::string> descriptions;
  for (const ListedRow& ticket : tickets) descriptions.insert(Column(ticket, "description"));
  // Together with the row count this shows one row for each run: a lost ticket would leave its
  // description out, and a doubled one would raise the count.
  for (int i = 0; i < kRuns; ++i)
    EXPECT_EQ(descriptions.count("parallel run " + std::to_string(i)), 1u);
  EXPECT_EQ(LiveSessionCount(desk), 0);
  std::string log = ReadFileText(install.LogPath());
  // Lower case lets one spelling match "Busy", "LOCKED" or "ADO Error". The parameter is unsigned
  // char because tolower is undefined for negative values other than EOF.
  std::transform(log.begin(), log.end(), log.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  EXPECT_THAT(log,
              AllOf(Not(HasSubstr("busy")), Not(HasSubstr("locked")), Not(HasSubstr("ado error"))));
}

}  // namespace
}  // namespace kestrel::e2e
