// How the executable meets its caller: the arguments it is given, the
// environment it runs in, request files as editors save them, and the
// options that answer on standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// `text` as a regular expression that matches it literally.
std::string RegexText(const std::string& text) {
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, kSpecial, R"(\$&)");
}

constexpr char kAnswered[] = "REQUEST_RETURN_CODE|1|1|0";

using FrontDoorTest = SandboxInstallTest;

TEST_F(FrontDoorTest, TwoArgumentsReadADirectoryWhoseNameHoldsASpace) {
  const std::string spaced = install.root() + "/in box";
  const std::string decoy = install.root() + "/in";
  for (const std::string& dir : {spaced, decoy}) fs::create_directories(dir);
  WriteCrLfFile(spaced + "/req42.in", EnumRequest());
  WriteCrLfFile(decoy + "/req42.in", UnsupportedRequest());

  // With and without the trailing separator, with outer spaces around each
  // (in the program's own path form: the launcher converts no padded path).
  const std::string native = NativePath(spaced);
  for (const std::string& dir_argument : {native, NativePath(spaced + "/"), "  " + native + " "}) {
    fs::remove(spaced + "/req42.out");
    EXPECT_EQ(install.Run({" req42 ", dir_argument}).exit_code, 0);
    ASSERT_TRUE(fs::exists(spaced + "/req42.out")) << dir_argument;
    EXPECT_THAT(ReadFileText(spaced + "/req42.out"), HasSubstr(kAnswered));
    EXPECT_THAT(install.LogMessages(), Contains("ReadInputFile() called. File name := " +
                                                NativePath(spaced + "/req42.in")));
  }
  EXPECT_FALSE(fs::exists(decoy + "/req42.out"));
}

TEST_F(FrontDoorTest, OneArgumentIsSplitAtSpacesAsACommandLineText) {
  install.WriteRequest("req42", EnumRequest());
  EXPECT_EQ(install.Run({"req42 " + install.requests()}).exit_code, 0);
  EXPECT_THAT(install.Response("req42"), HasSubstr(kAnswered));

  // Two spaces in the one text leave the directory token empty: no answer.
  install.WriteRequest("req43", EnumRequest());
  EXPECT_EQ(install.Run({"req43  " + install.requests()}).exit_code, 0);
  EXPECT_FALSE(install.ResponseExists("req43"));
}

TEST_F(FrontDoorTest, AnEmptyDirectoryArgumentAnswersNothing) {
  install.WriteRequest("req42", EnumRequest());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"req42", ""}, {"req42", "   "}, {""}}) {
    EXPECT_EQ(install.Run(args).exit_code, 0);
    EXPECT_FALSE(install.ResponseExists("req42"));
  }
  EXPECT_THAT(install.LogMessages(),
              ElementsAre("Kestrelbatch.exe started.", "Kestrelbatch.exe started.",
                          "Kestrelbatch.exe started."));
}

TEST_F(FrontDoorTest, ARequestFileStartingWithAByteOrderMarkIsAnswered) {
  std::vector<std::string> lines = EnumRequest();
  lines.front() = "\xEF\xBB\xBF" + lines.front();
  ASSERT_EQ(lines.front().rfind("\xEF\xBB\xBFREQUEST_TYPE|", 0), 0u);
  const std::string response = Answer("req42", lines);
  EXPECT_THAT(response, HasSubstr(kAnswered));
  EXPECT_THAT(response, Not(HasSubstr("missing")));
}

// Under "env -i" there is no locale at all; the text still goes to the desk
// and comes back as UTF-8, narrow and wide fields alike.
TEST_F(FrontDoorTest, NonAsciiTicketTextRoundTripsWithoutAnyEnvironment) {
  const std::string description =
      "Drucker l\xC3\xA4uft nicht \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC";
  const std::string component = "Caf\xC3\xA9";
  install.WriteRequest("create", ProblemRequest("REQUEST_ADD", "0001", "1",
                                                TicketFields("2", "SW01", description, component)));
  EXPECT_EQ(install.RunWithOnly({"create", install.requests()}).exit_code, 0);
  ASSERT_THAT(
      SplitCrLf(install.Response("create")),
      ::testing::IsSupersetOf({"REQUEST_RETURN_CODE|1|1|0", "REQUEST_PROBLEM_ID|1|1|PRB0000003"}));

  const std::vector<ListedRow> tickets = ListDesk("tickets", install.DeskPath());
  ASSERT_EQ(tickets.size(), 3u);
  EXPECT_EQ(Column(tickets[2], "description"), description);
  EXPECT_EQ(Column(tickets[2], "component"), component);

  install.WriteRequest(
      "query", ProblemRequest("REQUEST_QUERY", "0001", "1", {"REQUEST_PROBLEM_ID|1|1|PRB0000003"}));
  EXPECT_EQ(install.RunWithOnly({"query", install.requests()}).exit_code, 0);
  EXPECT_THAT(SplitCrLf(install.Response("query")),
              ::testing::IsSupersetOf({"REQUEST_DESCRIPTION|1|1|" + description,
                                       "REQUEST_COMPONENT|1|1|" + component}));
  // The log's date keeps its fixed form without a locale.
  const std::regex general_date(R"(^\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} [AP]M)? - .*)");
  for (const std::string& line : SplitCrLf(ReadFileText(install.LogPath()))) {
    EXPECT_TRUE(std::regex_match(line, general_date)) << line;
  }
}

TEST(FrontDoorOptionTest, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  BatchInstall install;
  install.WriteRequest("--help", EnumRequest());
  struct Case {
    std::string option;
    std::string expected;  // a regular expression over the whole output
  };
  // The settings are the registry key on Windows, the file beside the program elsewhere.
  const std::string settings =
      TestingWindowsBuild()
          ? R"(HKEY_LOCAL_MACHINE\Software\Larkmoor Software, Inc.\Pellanor\1.0\Settings\DB)"
          : install.bin() + "/Kestrelbatch.reg";
  const std::string log = NativePath(install.bin() + "/Kestrelbatch.log");
  const std::string help = R"(Usage: Kestrelbatch NAME DIRECTORY\n[\s\S]*)" + RegexText(settings) +
                           R"(\n[\s\S]*)" + RegexText(log) + R"(\n[\s\S]*)";
  const Case cases[] = {
      {"--version", R"(Kestrelbatch \d+\.\d+\.\d+\n)"},
      {"-V", R"(Kestrelbatch \d+\.\d+\.\d+\n)"},
      {"--help", help},
      {"-h", help},
  };
  for (const Case& c : cases) {
    for (const auto& run : {install.Run({c.option}), install.RunWithOnly({c.option})}) {
      EXPECT_EQ(run.exit_code, 0) << c.option;
      EXPECT_TRUE(std::regex_match(run.output, std::regex(c.expected))) << run.output;
    }
  }
  EXPECT_FALSE(fs::exists(install.LogPath()));
  EXPECT_FALSE(install.ResponseExists("--help"));

  // Anywhere but alone, an option is a request name like any other.
  install.WriteRegistry("nobody", "none", "sandbox:missing.sqlite");
  EXPECT_EQ(install.Run({"--help", install.requests()}).exit_code, 0);
  EXPECT_TRUE(install.ResponseExists("--help"));
  EXPECT_THAT(install.LogMessages(), Contains("Kestrelbatch.exe started."));
}

// A person at a terminal who leaves out the name or the directory is shown
// one usage line on standard error; a calling program (standard error not a
// terminal) sees nothing, and the run itself is the same.
TEST(FrontDoorHintTest, AnIncompleteCommandLineAtATerminalShowsOneUsageLine) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a POSIX terminal";
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is not installed";
  BatchInstall install;
  const std::string program = install.bin() + "/" + BatchProgramFileName();
  const std::string hint = "Usage: Kestrelbatch NAME DIRECTORY (Kestrelbatch --help tells more)";
  struct Case {
    std::vector<std::string> arguments;
    bool hinted;
  };
  const Case cases[] = {
      {{}, true},
      {{"req42"}, true},
      {{"req42", ""}, true},
      {{"req42", install.requests()}, false},
  };
  for (const Case& c : cases) {
    std::string command = program;
    for (const std::string& argument : c.arguments) command += " '" + argument + "'";
    // script(1) runs the command with a terminal as its standard streams.
    const ProcessResult at_terminal =
        RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"}, install.environment);
    EXPECT_EQ(at_terminal.exit_code, 0) << command;
    EXPECT_EQ(at_terminal.output.find(hint) != std::string::npos, c.hinted)
        << command << ": " << at_terminal.output;
    if (c.hinted) {
      EXPECT_EQ(at_terminal.output.find(hint), at_terminal.output.rfind(hint));
    }

    const ProcessResult called = install.Run(c.arguments);
    EXPECT_EQ(called.exit_code, 0);
    EXPECT_EQ(called.output, "") << command;
  }
}

}  // namespace
}  // namespace kestrel::e2e
