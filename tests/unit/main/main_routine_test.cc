/*
 * Runs the program's Main against in-memory files, registry, clock and database, then checks the
 * log, the response file and the calls made. A good run splits the command line into name and
 * directory, reads the login settings, connects, reads the request, processes it, writes the
 * response and gives back any session it holds. The cases break this chain at different points and
 * check what is still written. Tests of the command-line helpers sit in between and call them with
 * argument lists, without a run.
 */
#include "main/main_routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/command_line.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A run whose login settings are complete, so the connection opens.
struct LoggedInRun : TestRun {
  // The default command line names a complete request, so a test that is not about arguments can
  // leave it out. Paths such as /work/req42.in in the tests below follow from it.
  explicit LoggedInRun(std::string command_line = "req42 /work")
      : TestRun(std::move(command_line)) {
    StoreLoginSettings("kestrel", "s3cret!", "db01");
  }
};

TEST(MainCommandLineTest, RunsWithoutResponseWhenNameAndDirectoryAreNotBothGiven) {
  // The last line has two blanks. It splits at each one into "req42", "" and "/work", so the
  // directory is the empty second token and the run stops as if none were given.
  for (const char* command_line : {"", "req42", "   ", " req42 ", "req42  /work"}) {
    LoggedInRun run(command_line);
    Main(run.state);
    EXPECT_THAT(run.LogMessages(), ElementsAre("Kestrelbatch.exe started.")) << command_line;
    EXPECT_EQ(run.files.files.size(), 1u) << command_line;  // the log only
    // Arguments are judged before anything else is touched: no settings are read and no connection
    // is opened.
    EXPECT_TRUE(run.registry.requested_access.empty()) << command_line;
    EXPECT_TRUE(run.database.opened.empty());
    EXPECT_EQ(run.state.ApiHandle, 0);
    // An empty command line ends the run normally, dropping the connection object.
    if (std::string(command_line).empty()) {
      EXPECT_EQ(run.state.DbConnection, nullptr);
    }
  }
}

TEST(MainCommandLineTest, TooFewTokensIsAnErrorOfMainKeptInMemory) {
  LoggedInRun run("req42");
  Main(run.state);
  // Asking for the second token of a one-token line is reported as error 9. No directory is known
  // at that point, so the report stays in memory; the test above finds the log as the sole file.
  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|9",
                                        "REQUEST_ERROR_MSG|1|1|Subscript out of range",
                                        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchMain"));
}

TEST(MainCommandLineTest, NameAndDirectoryGiveTheFilePaths) {
  struct Case {
    const char* command_line;
    const char* name;
    const char* directory;
  };
  // A slash is added only where the directory lacks one, outer blanks are dropped, and tokens
  // after the second are ignored. Quotes are not removed but become part of the name.
  for (const Case& c :
       {Case{"req42 /work", "req42", "/work/"}, Case{"req42 /work/", "req42", "/work/"},
        Case{"  req42 /work  ", "req42", "/work/"},
        Case{"req42 /work extra tokens", "req42", "/work/"},
        Case{"\"req42\" /work", "\"req42\"", "/work/"}}) {
    LoggedInRun run(c.command_line);
    Main(run.state);
    EXPECT_EQ(run.state.RequestName, c.name);
    EXPECT_EQ(run.state.WorkDirectory, c.directory);
    // No request file was supplied in these cases, yet the response must exist: once name and
    // directory are known, it is written.
    EXPECT_EQ(run.files.files.count(std::string(c.directory) + c.name + ".out"), 1u)
        << c.command_line;
  }
}

TEST(CommandLineTokensTest, OneArgumentIsSplitAndSeveralAreTakenAsGiven) {
  using Arguments = std::vector<std::string>;
  struct Case {
    Arguments arguments;
    Arguments tokens;
  };
  // One argument is trimmed and then split at each single blank, so " req42  /work " gives an
  // empty token in the middle. Two or more arguments are trimmed one by one but not split, and
  // empty ones keep their place; this is how "/in box" survives.
  const Case cases[] = {
      {{}, {}},
      {{""}, {}},
      {{"   "}, {}},
      {{" req42  /work "}, {"req42", "", "/work"}},
      {{"req42 /in box"}, {"req42", "/in", "box"}},
      {{"req42", "/in box/"}, {"req42", "/in box/"}},
      {{" req42 ", "  /in box  "}, {"req42", "/in box"}},
      {{"req42", ""}, {"req42", ""}},
      {{"", ""}, {"", ""}},
      {{"req42", "/work", "extra"}, {"req42", "/work", "extra"}},
      {{"\"req42\"", "/work"}, {"\"req42\"", "/work"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineTokens(c.arguments), c.tokens) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLineTokensTest, OnlyNoArgumentOrOneEmptyArgumentIsAnEmptyCommandLine) {
  EXPECT_TRUE(CommandLineIsEmpty({}));
  EXPECT_TRUE(CommandLineIsEmpty({""}));
  // A blank is not an empty command line, although blanks alone give no tokens. The test looks at
  // the raw argument, before trimming.
  EXPECT_FALSE(CommandLineIsEmpty({" "}));
  EXPECT_FALSE(CommandLineIsEmpty({"", ""}));
}

TEST(CommandLineTokensTest, AnOptionIsTheWholeCommandLineSpelledExactly) {
  using Arguments = std::vector<std::string>;
  // The match is exact: a trailing blank, another case or a second argument makes it no option.
  // The short forms differ by case too, as -V is the version while -v is nothing.
  const std::pair<Arguments, FrontDoorOption> cases[] = {
      {{"--help"}, FrontDoorOption::kHelp},      {{"--version"}, FrontDoorOption::kVersion},
      {{"--check"}, FrontDoorOption::kCheck},    {{"--help", "/work"}, FrontDoorOption::kNone},
      {{"--check "}, FrontDoorOption::kNone},    {{"--HELP"}, FrontDoorOption::kNone},
      {{"-h"}, FrontDoorOption::kHelp},          {{"-V"}, FrontDoorOption::kVersion},
      {{"-v"}, FrontDoorOption::kNone},          {{"-H"}, FrontDoorOption::kNone},
      {{"-h", "/work"}, FrontDoorOption::kNone}, {{}, FrontDoorOption::kNone},
  };
  for (const auto& [arguments, option] : cases) {
    EXPECT_EQ(FrontDoorOptionOf(arguments), option) << ::testing::PrintToString(arguments);
  }
}

TEST(CommandLineTokensTest, ARequestNeedsANameAndADirectory) {
  using Arguments = std::vector<std::string>;
  // Both of the first two tokens must exist and be non-empty. An empty argument keeps its place,
  // so {"", "/work"} has an empty name and does not turn the directory into one.
  const std::pair<Arguments, bool> cases[] = {
      {{}, false},
      {{""}, false},
      {{"req42"}, false},
      {{"req42 /work"}, true},
      {{"req42", "/work dir"}, true},
      {{"req42", ""}, false},
      {{"", "/work"}, false},
      {{" /work"}, false},  // trimmed first: the name is "/work", no directory
      {{"req42  /work"}, false},
  };
  for (const auto& [arguments, names_both] : cases) {
    EXPECT_EQ(CommandLineNamesNameAndDirectory(arguments), names_both)
        << ::testing::PrintToString(arguments);
  }
}

TEST(MainCommandLineTest, TwoArgumentsKeepADirectoryWithASpace) {
  LoggedInRun run;
  // Replaces the argument that the constructor set with two separate ones, so the blank in the
  // directory is not a place to split.
  run.state.services.program.arguments = {"req42", "/in box"};
  // An incomplete request is enough here, since the response file is written for a refusal as
  // well.
  run.files.files["/in box/req42.in"] = "REQUEST_TYPE|1|1|REQUEST_PROBLEM\r\n";
  Main(run.state);
  EXPECT_EQ(run.state.WorkDirectory, "/in box/");
  EXPECT_THAT(run.LogMessages(),
              ::testing::Contains("ReadInputFile() called. File name := /in box/req42.in"));
  EXPECT_EQ(run.files.files.count("/in box/req42.out"), 1u);
  // This is the path that splitting at the blank would have given.
  EXPECT_EQ(run.files.files.count("/in/req42.out"), 0u);
}

TEST(MainCommandLineTest, AnEmptyDirectoryArgumentIsAnErrorOfMain) {
  LoggedInRun run;
  // The blank argument trims to an empty directory. That is error 5, unlike the error 9 of a
  // directory token that is absent.
  run.state.services.program.arguments = {"req42", " "};
  Main(run.state);
  EXPECT_THAT(run.LogMessages(), ElementsAre("Kestrelbatch.exe started."));
  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|5",
                                        "REQUEST_ERROR_MSG|1|1|Invalid procedure call or argument",
                                        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchMain"));
}

TEST(MainRunTest, FullSequenceOfLogLinesForAnUnsupportedMethod) {
  LoggedInRun run;
  run.files.files["/work/req42.in"] = TestRun::RequestFileText(
      {"REQUEST_TYPE|1|1|REQUEST_PROBLEM", "REQUEST_METHOD|1|1|REQUEST_DELETE",
       "REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|12"});
  Main(run.state);
  // The sequence is exact. User and server appear twice, first from reading the settings and then
  // from connecting. Both password lines are empty although a password is stored, and the
  // connection string line leaves it out. No log-out line follows, because this run opened no
  // session.
  EXPECT_THAT(
      run.LogMessages(),
      ElementsAre("Kestrelbatch.exe started.", "GetFromRegistry() called.", "UserId := kestrel",
                  "Password := ", "Server := db01", "ConnectToDatabase() called.",
                  "UserId := kestrel", "Password := ", "Server := db01",
                  "ADO Connection String.|UserId := kestrel|Server Name := db01",
                  "ReadInputFile() called. File name := /work/req42.in", "ProcessInput() called.",
                  "Unsupported method.|Method Value := REQUEST_DELETE",
                  "WriteOutputFile() called."));
  EXPECT_EQ(run.files.files["/work/req42.out"],
            "REQUEST_RETURN_CODE|1|1|50000\r\n"
            "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } does NOT support "
            "the REQUEST_DELETE method.\r\n"
            "REQUEST_METHOD|1|1|REQUEST_DELETE\r\n");
  // at() throws if no connection was opened, so the checks below cannot run on a missing entry.
  const db::ConnectionString& opened = run.database.opened.at(0);
  EXPECT_EQ(opened.uid, "kestrel");
  EXPECT_EQ(opened.password, "s3cret!");
  EXPECT_EQ(opened.server, "db01");
  // The password must reach the connection, as checked above, but not the log.
  EXPECT_EQ(run.files.files[TestRun::kLogPath].find("s3cret!"), std::string::npos);
  EXPECT_EQ(run.state.DbConnection, nullptr);
}

TEST(MainRunTest, FailedConnectionStillWritesTheResponseAndNeverReadsTheRequest) {
  LoggedInRun run;
  run.files.files["/work/req42.in"] = "REQUEST_TYPE|1|1|REQUEST_PROBLEM\r\n";
  // The answer below carries db::kHresultFail as a signed decimal together with the message. The
  // driver's source text, 08001 and 20009 do not appear in it.
  run.database.open_failure = {db::DbError{
      db::kHresultFail, "Unable to connect: Adaptive Server is unavailable or does not exist",
      "[FreeTDS][SQL Server]", "08001", 20009}};
  Main(run.state);
  // The request must not be opened after a failed connection, so the answer holds the connection
  // error alone.
  EXPECT_TRUE(run.files.opened_for_reading.empty());
  EXPECT_EQ(run.files.files["/work/req42.out"],
            "REQUEST_RETURN_CODE|1|1|-2147467259\r\n"
            "REQUEST_ERROR_MSG|1|1|Unable to connect: Adaptive Server is unavailable or does not "
            "exist\r\n"
            "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase\r\n");
}

TEST(MainRunTest, MissingRequestFileListsAllFourRequiredValues) {
  LoggedInRun run;
  // No request file was put in place. It counts as a request without lines: the answer names the
  // four values and reports no file error.
  Main(run.state);
  EXPECT_EQ(run.files.files["/work/req42.out"],
            "REQUEST_RETURN_CODE|1|1|50001\r\n"
            "REQUEST_ERROR_MSG|1|1|The following required input value(s) is missing : "
            "|REQUEST_TYPE|REQUEST_METHOD|REQUEST_OBJECT_CID|REQUEST_OBJECT_ID\r\n");
}

TEST(MainRunTest, SessionHeldAtTheEndIsGivenBackAfterTheResponseIsWritten) {
  LoggedInRun run;
  // The severity makes the create fail after the session was opened, which leaves the log-out to
  // the end of the run.
  run.files.files["/work/req42.in"] = TestRun::RequestFileText(
      {"REQUEST_TYPE|1|1|REQUEST_PROBLEM", "REQUEST_METHOD|1|1|REQUEST_ADD",
       "REQUEST_OBJECT_CID|1|1|PRB", "REQUEST_OBJECT_ID|1|1|12", "REQUEST_SEVERITY|1|1|x"});
  // The session number is out1, here 5. The log-out calls the same procedure again and must hand
  // that 5 back as its third parameter.
  run.database.AddAnswer("_ZEMConnect", {{{"out1", int64_t{5}}, {"out2", int64_t{0}}}, {}, {}});
  Main(run.state);
  const auto calls = run.database.CallsOf("_ZEMConnect");
  // Both sizes are asserted, not just expected, because the lines after them index into the calls
  // and parameters.
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[1].parameters.size(), 3u);
  EXPECT_EQ(calls[1].parameters[2].value, db::DbValue(int64_t{5}));
  const auto messages = run.LogMessages();
  // Being last, this line also comes after that of WriteOutputFile, so a log-out cannot hold up or
  // change the response.
  EXPECT_EQ(messages.back(), "DisConnectFromZEMServer() called.");
  // The create failed on its severity, and that answer was written before the log-out.
  EXPECT_NE(run.files.files["/work/req42.out"].find(
                "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemAdd"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrel::testing
