/*
 * Checks the two things a run writes, its response file and its log, and the error reports placed
 * among the response lines. AppendToOutputData gathers lines in the state and WriteOutputFile
 * later turns them into the file named by WorkDirectory and RequestName. When either writer fails,
 * the failure comes back as three report lines in memory. TestRun keeps files in memory and has a
 * settable clock, so contents and dates can be compared exactly.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "run/error_report.h"
#include "run/log_file.h"
#include "run/response_data.h"
#include "run/response_file.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;

TEST(AppendToOutputDataTest, BuildsFourFieldLinesInOrder) {
  TestRun run;
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "50000");
  AppendToOutputData(run.state, "REQUEST_ERROR_MSG", "a|b\r\nc");
  // The two numbers default to 1 and 1. Given here, they come last in the call but stand before
  // the value in the line. The repeated name adds a line and does not replace the first.
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "0", -2, 32767);
  // The value goes in as it stands, its CR LF too.
  EXPECT_EQ(run.state.OutputLines.Bytes(),
            "REQUEST_RETURN_CODE|1|1|50000\r\n"
            "REQUEST_ERROR_MSG|1|1|a|b\r\nc\r\n"
            "REQUEST_RETURN_CODE|-2|32767|0\r\n");
}

TEST(WriteOutputFileTest, ReplacesAnEarlierFileWithTheLinesEndedByCrLf) {
  TestRun run;
  run.state.WorkDirectory = "/work/";
  run.state.RequestName = "req42";
  run.files.files["/work/req42.out"] = "old content that must go\r\n";
  // The same line twice: duplicates are kept.
  AppendToOutputData(run.state, "A", "1");
  AppendToOutputData(run.state, "A", "1");
  WriteOutputFile(run.state);
  EXPECT_EQ(run.files.files["/work/req42.out"], "A|1|1|1\r\nA|1|1|1\r\n");
  EXPECT_THAT(run.LogMessages(), ElementsAre("WriteOutputFile() called."));
}

TEST(WriteOutputFileTest, NothingAppendedGivesAnEmptyFile) {
  TestRun run;
  run.state.WorkDirectory = "/work/";
  run.state.RequestName = "req42";
  run.files.files["/work/req42.out"] = "old";
  WriteOutputFile(run.state);
  // at() throws when the file is absent, whereas operator[] would create an empty entry and let
  // the test pass without any file.
  EXPECT_EQ(run.files.files.at("/work/req42.out"), "");
}

TEST(WriteOutputFileTest, FailureIsReportedIntoMemoryOnly) {
  // The old file is deleted before the new one is written, and either step can fail.
  for (const bool fail_delete : {true, false}) {
    TestRun run;
    run.state.WorkDirectory = "/work/";
    run.state.RequestName = "req42";
    run.files.files["/work/req42.out"] = "old";
    if (fail_delete) {
      run.files.fail_delete = kPermissionDenied;
    } else {
      run.files.fail_write_whole_file = kPermissionDenied;
    }
    AppendToOutputData(run.state, "A", "1");
    WriteOutputFile(run.state);
    // The line gathered earlier stays in front, and the report follows it in memory.
    EXPECT_THAT(run.Output(), ElementsAre("A|1|1|1", "REQUEST_RETURN_CODE|1|1|70",
                                          "REQUEST_ERROR_MSG|1|1|Permission denied",
                                          "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteOutputFile"));
    if (fail_delete) {
      // A failed delete ends the attempt, so the old response is still there in full.
      EXPECT_EQ(run.files.files["/work/req42.out"], "old");
    } else {
      // Here the delete had already succeeded, so neither the old response nor a new one is left.
      EXPECT_EQ(run.files.files.count("/work/req42.out"), 0u);
    }
  }
}

TEST(WriteToLogFileTest, AppendsDatedLinesBesideTheExecutable) {
  TestRun run;
  WriteToLogFile(run.state, "Kestrelbatch.exe started.");
  WriteToLogFile(run.state, "a | b - c");
  EXPECT_EQ(run.files.files[TestRun::kLogPath],
            "3/14/2002 2:05:09 PM - Kestrelbatch.exe started.\r\n"
            "3/14/2002 2:05:09 PM - a | b - c\r\n");
}

// The log file variable set (or cleared, for nullopt) for one scope.
class ScopedLogVariable {
 public:
  explicit ScopedLogVariable(const std::optional<std::string>& value) {
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv or unsetenv.
    if (const char* old = getenv(kLogFileVariable)) saved_ = old;
    Set(value);
  }
  ~ScopedLogVariable() { Set(saved_); }
  // A copy would put the variable back a second time, at the end of its own scope.
  ScopedLogVariable(const ScopedLogVariable&) = delete;
  ScopedLogVariable& operator=(const ScopedLogVariable&) = delete;

 private:
  // The environment belongs to the whole process, so tests that use this class must not run at the
  // same time in one process.
  static void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(kLogFileVariable, value->c_str(), 1);
    } else {
      unsetenv(kLogFileVariable);
    }
  }
  // Stays nullopt when the variable was not set, so the destructor removes it and does not leave
  // it set but empty.
  std::optional<std::string> saved_;
};

TEST(WriteToLogFileTest, VariableNamesTheLogFileUnlessUnsetOrEmpty) {
  const struct {
    std::optional<std::string> variable;
    std::string log_path;
  } cases[] = {
      {std::nullopt, TestRun::kLogPath},
      {"", TestRun::kLogPath},
      {"/var/log/kestrelbatch/run.log", "/var/log/kestrelbatch/run.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)"));
    // Declared before the run, so the variable is in place while the run is built and is restored
    // only after the run is gone.
    ScopedLogVariable scoped(c.variable);
    TestRun run;
    WriteToLogFile(run.state, "x");
    EXPECT_EQ(LogFilePath(run.state), c.log_path);
    EXPECT_EQ(run.files.files[c.log_path], "3/14/2002 2:05:09 PM - x\r\n");
    // Shows that the default log was not written beside the named one.
    EXPECT_EQ(run.files.files.size(), 1u);
  }
}

TEST(WriteToLogFileTest, MidnightWritesTheDateAlone) {
  TestRun run;
  run.clock.now = DateTime{2026, 1, 2, 0, 0, 0};
  WriteToLogFile(run.state, "x");
  EXPECT_EQ(run.files.files[TestRun::kLogPath], "1/2/2026 - x\r\n");
}

TEST(WriteToLogFileTest, UnwritableLogAddsOneReportPerLine) {
  TestRun run;
  run.files.fail_append = kPermissionDenied;
  WriteToLogFile(run.state, "one");
  WriteToLogFile(run.state, "two");
  // Two failed lines with three report lines each make six. The assertion must stop the test here,
  // as the indexes 2 and 5 below rely on it.
  ASSERT_EQ(run.Output().size(), 6u);
  EXPECT_EQ(run.Output()[2], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteToLogFile");
  EXPECT_EQ(run.Output()[5], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteToLogFile");
}

TEST(AppendErrorToOutputDataTest, ThreeLinesWithTheProgramNameAsPrefix) {
  TestRun run;
  AppendErrorToOutputData(run.state, -2147217843, "Login failed for user 'sa'.", "ConnectToDatabase");
  EXPECT_THAT(run.Output(),
              ElementsAre("REQUEST_RETURN_CODE|1|1|-2147217843",
                          "REQUEST_ERROR_MSG|1|1|Login failed for user 'sa'.",
                          "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase"));
  // The report goes to the response lines alone; a caller that wants it logged has to do that
  // itself.
  EXPECT_TRUE(run.LogMessages().empty());
}

TEST(GeneralDateTextTest, UnitedStatesGeneralDate) {
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 14, 5, 9}), "3/14/2002 2:05:09 PM");
  // Hour 0 is written as 12 AM and hour 12 as 12 PM.
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 0, 0, 1}), "3/14/2002 12:00:01 AM");
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 12, 0, 0}), "3/14/2002 12:00:00 PM");
  EXPECT_EQ(GeneralDateText({2002, 12, 31, 23, 59, 59}), "12/31/2002 11:59:59 PM");
  // Exactly midnight drops the time, while one second later, as above, it is written.
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 0, 0, 0}), "3/14/2002");
  // 30 December 1899 is day zero of the Automation date type, so a value on that day is written as
  // a time alone.
  EXPECT_EQ(GeneralDateText({1899, 12, 30, 9, 30, 0}), "9:30:00 AM");
}

}  // namespace
}  // namespace kestrel::testing
