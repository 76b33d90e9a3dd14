// The executable run as a caller runs it: command lines, the registry file,
// connection failures, refusals, and file failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the program as a separate process in an installation made for the test, then judges it by
// its exit status, response file and log. Tests on a bare BatchInstall cover runs that stop before
// the request is read; those on BatchOnSandboxTest have a desk to connect to and get as far as an
// answer. The checks expect a failure to be told in the response with exit status 0, and in the
// log and on standard error when the response itself cannot be written.
TEST(BatchCommandLineTest, WithoutNameAndDirectoryOnlyTheStartIsLogged) {
  // The last entry has a directory only in third place, behind an empty second argument, and it
  // must still count as missing.
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"req42"}, {"   "}, {"req42", "", "dir"}};
  for (const auto& args : command_lines) {
    // A new installation for each command line, since the log check expects exactly one start
    // line.
    BatchInstall install;
    install.WriteRequest("req42", EnumRequest());
    const ProcessResult result = install.Run(args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(install.LogMessages(), ElementsAre("Kestrelbatch.exe started."));
    EXPECT_FALSE(install.ResponseExists("req42"));
    EXPECT_TRUE(fs::is_empty(install.requests()) == false);  // the request is left alone
  }
}

TEST(BatchLoginSettingsTest, MissingRegistryFileAnswers50002) {
  BatchInstall install;
  install.WriteRequest("req42", EnumRequest());
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  EXPECT_EQ(install.Response("req42"),
            "REQUEST_RETURN_CODE|1|1|50002\r\n"
            "REQUEST_ERROR_MSG|1|1|Some or all database login information is missing.\r\n");
  // ElementsAre fixes the whole log and its order: the settings are logged once when read and
  // again when connecting, both times empty. No ReadInputFile() entry appears, so the run ends
  // before it opens the request.
  EXPECT_THAT(
      install.LogMessages(),
      ElementsAre("Kestrelbatch.exe started.", "GetFromRegistry() called.",
                  "UserId := ", "Password := ", "Server := ", "ConnectToDatabase() called.",
                  "UserId := ", "Password := ", "Server := ",
                  "Some or all database login information is missing.|UserId := |Server Name := ",
                  "WriteOutputFile() called."));
}

TEST(BatchConnectionTest, NoServerListeningIsReportedAndTheRequestIsNeverRead) {
  BatchInstall install;
  const std::string odbc_dir = install.root() + "/odbc";
  fs::create_directories(odbc_dir);
  // Maps the driver name "SQL Server" to the FreeTDS library for this run alone; ODBCSYSINI below
  // points the driver manager to this folder.
  std::ofstream(odbc_dir + "/odbcinst.ini")
      << "[SQL Server]\nDescription=FreeTDS\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n";
  // Empty files, named by ODBCINI and FREETDSCONF below, keep the machine's own data sources and
  // server settings out of the test.
  std::ofstream(odbc_dir + "/odbc.ini") << "";
  std::ofstream(odbc_dir + "/freetds.conf") << "";
  install.environment["ODBCSYSINI"] = odbc_dir;
  install.environment["ODBCINI"] = odbc_dir + "/odbc.ini";
  install.environment["FREETDSCONF"] = odbc_dir + "/freetds.conf";
  // The password is a text that would occur nowhere else, so finding it in the log or the response
  // at the end can only mean that it leaked.
  install.WriteRegistry("kestrel", "never-logged-pw", "127.0.0.1," + std::to_string(ClosedPort()));
  install.WriteRequest("req42", EnumRequest());

  install.RunRequest("req42");
  const std::vector<std::string> response = SplitCrLf(install.Response("req42"));
  ASSERT_EQ(response.size(), 3u) << install.Response("req42");
  // Only the minus sign of the code is checked, and the message in response[1] not at all; the
  // fixed parts are the number of lines and the source.
  EXPECT_THAT(response[0], HasSubstr("REQUEST_RETURN_CODE|1|1|-"));
  EXPECT_EQ(response[2], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase");
  const std::vector<std::string> log = install.LogMessages();
  EXPECT_THAT(log, ::testing::Contains(HasSubstr(
                       "ADO Connection String.|UserId := kestrel|Server Name := 127.0.0.1,")));
  EXPECT_THAT(log, Not(::testing::Contains(HasSubstr("ReadInputFile"))));
  EXPECT_THAT(ReadFileText(install.LogPath()) + install.Response("req42"),
              Not(HasSubstr("never-logged-pw")));
}

using BatchOnSandboxTest = SandboxInstallTest;

const std::vector<std::string> kChangeRequest = {
    "REQUEST_TYPE|1|1|REQUEST_CHANGE", "REQUEST_METHOD|1|1|REQUEST_ADD",
    "REQUEST_OBJECT_CID|1|1|0001", "REQUEST_OBJECT_ID|1|1|1"};

// REQUEST_TYPE and REQUEST_OBJECT_CID are absent, while REQUEST_OBJECT_ID is present but holds
// only spaces, which counts as missing too. REQUEST_METHOD has a value and is not listed.
TEST_F(BatchOnSandboxTest, MissingRequiredValuesAreListedInOrder) {
  EXPECT_EQ(Answer("req42", {"REQUEST_METHOD|1|1|REQUEST_ENUM", "REQUEST_OBJECT_ID|1|1|   "}),
            "REQUEST_RETURN_CODE|1|1|50001\r\n"
            "REQUEST_ERROR_MSG|1|1|The following required input value(s) is missing : "
            "|REQUEST_TYPE|REQUEST_OBJECT_CID|REQUEST_OBJECT_ID\r\n");
}

TEST_F(BatchOnSandboxTest, UnsupportedMethodGetsItsThreeLines) {
  EXPECT_EQ(Answer("req42", UnsupportedRequest()),
            "REQUEST_RETURN_CODE|1|1|50000\r\n"
            "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } does NOT support "
            "the REQUEST_DELETE method.\r\n"
            "REQUEST_METHOD|1|1|REQUEST_DELETE\r\n");
  EXPECT_THAT(install.LogMessages(),
              ::testing::Contains("Unsupported method.|Method Value := REQUEST_DELETE"));
  EXPECT_THAT(ReadFileText(install.LogPath()), Not(HasSubstr(BatchInstall::kDeskLoginPassword)));
}

TEST_F(BatchOnSandboxTest, ChangeRequestGivesAnEmptyResponseFile) {
  // An old response must be replaced even when the new one has no lines; a run that left the file
  // alone would return this text.
  std::ofstream(install.requests() + "/req42.out") << "stale answer\r\n";
  EXPECT_EQ(Answer("req42", kChangeRequest), "");
  // Checked apart from the text, to tell an empty response from a deleted one.
  EXPECT_TRUE(install.ResponseExists("req42"));
}

TEST_F(BatchOnSandboxTest, UnwritableLogPutsOneReportPerLostLineInTheResponse) {
  // Opening a folder for appending fails for every user, root included, which a permission bit
  // would not ensure.
  fs::create_directory(install.LogPath());  // a folder where the log file should be
  const std::vector<std::string> response = SplitCrLf(Answer("req42", kChangeRequest));
  // Three lines for each log line written before the response file: the start,
  // four of the settings, five of the connection, the read, the dispatch, and
  // the response file's own entry line.
  ASSERT_EQ(response.size(), 13u * 3);
  // The change request adds no lines of its own, so the 39 lines are 13 groups of three, and the
  // source is the third of each: indexes 2, 5 and so on to 38.
  for (size_t i = 0; i < response.size(); i += 3) {
    EXPECT_EQ(response[i + 2], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteToLogFile");
  }
}

TEST_F(BatchOnSandboxTest, LogVariableMovesTheLogAwayFromTheExecutable) {
  install.WriteRequest("req42", EnumRequest());
  const std::string log_folder = install.root() + "/var-log";
  fs::create_directory(log_folder);
  const std::string named_log = log_folder + "/batch.log";

  // The variable is passed for this run alone, so the RunRequest further down goes without it.
  install.Run({"req42", install.requests()}, {{"KESTRELBATCH_LOG", NativePath(named_log)}});
  EXPECT_FALSE(fs::exists(install.LogPath()));
  const std::vector<std::string> lines = SplitCrLf(ReadFileText(named_log));
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.front(), HasSubstr(" - Kestrelbatch.exe started."));
  EXPECT_THAT(lines.back(), HasSubstr(" - WriteOutputFile() called."));
  EXPECT_THAT(install.Response("req42"), HasSubstr("REQUEST_RETURN_CODE|1|1|0\r\n"));

  // Left empty, as unset, the log is beside the executable again.
  fs::remove(named_log);
  install.RunRequest("req42");
  // The named log was removed before the second run, so it would exist again only if that run had
  // written to it.
  EXPECT_FALSE(fs::exists(named_log));
  EXPECT_EQ(install.LogMessages().front(), "Kestrelbatch.exe started.");
}

TEST_F(BatchOnSandboxTest, UnwritableRequestDirectoryLeavesNoPartialResponse) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "Wine runs as the owner of its prefix, so a POSIX mode refuses nothing here";
  }
  install.WriteRequest("req42", EnumRequest());
  // Read and search for everyone, write for no one: the run can open req42.in but cannot create a
  // file beside it.
  fs::permissions(install.requests(), fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  // Sticky, so the settings file beside the program stays the owner's alone
  // and is not refused.
  fs::permissions(install.bin(), fs::perms::all | fs::perms::sticky_bit);
  // The run may go under another user id than the one that made the desk, and must still be able
  // to use it.
  fs::permissions(install.DeskPath(), fs::perms::all);
  const std::vector<std::string> argv = {install.bin() + "/" + BatchProgramFileName(), "req42",
                                         install.requests()};
  // Root may write whatever the mode says, so a test started as root hands the run to the
  // unprivileged id 65534; any other user is already held back by the mode.
  const ProcessResult result = ::geteuid() == 0 ? RunProcess(argv, install.environment, "65534")
                                                : RunProcess(argv, install.environment);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_FALSE(install.ResponseExists("req42"));
  for (const auto& entry : fs::directory_iterator(install.requests())) {
    EXPECT_EQ(entry.path().filename(), "req42.in");  // no temporary file left behind
  }
  // The failure reached no response: the log and standard error tell it.
  const std::string told = "WriteOutputFile() failed: 70 Permission denied: " + install.requests() +
                           "/req42.out: Permission denied";
  const std::vector<std::string> log = install.LogMessages();
  // Guards the index below: with fewer than two entries, size() - 2 would wrap round.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "WriteOutputFile() called.");
  EXPECT_EQ(log.back(), told);
  EXPECT_EQ(result.output, "Kestrelbatch: " + told + "\n");
}

}  // namespace
}  // namespace kestrel::e2e
