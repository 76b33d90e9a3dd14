/*
 * Checks the two texts a run leaves behind: the response file and the log. Response lines gather
 * in state.OutputLines; once StartResponseFile was called they stream through a fixed buffer into
 * a staged file, and WriteOutputFile hands the file over under its final name. Without that call
 * the lines wait in memory until WriteOutputFile. WriteToLogFile adds one dated line per message,
 * and a line it cannot write is reported in the response. The in-memory file system plays the
 * failures, each set in one of its fields before the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <limits>
#include <optional>
#include <set>
#include <string>

#include "files/log_text.h"
#include "run/log_file.h"
#include "run/response_data.h"
#include "run/response_file.h"
#include "run/trap.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;

TEST(AppendToOutputDataTest, BuildsFourFieldLinesInOrder) {
  TestRun run;
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "50000");
  AppendToOutputData(run.state, "REQUEST_ERROR_MSG", "a|b\r\nc");
  // The two numbers become the second and third field and are 1 when left out. A negative number
  // is written as it is.
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "0", -2, 32767);
  // The value goes in as it stands, its CR LF too.
  EXPECT_EQ(run.state.OutputLines.Bytes(),
            "REQUEST_RETURN_CODE|1|1|50000\r\n"
            "REQUEST_ERROR_MSG|1|1|a|b\r\nc\r\n"
            "REQUEST_RETURN_CODE|-2|32767|0\r\n");
}

TEST(WriteOutputFileTest, ReplacesAnEarlierFileWithTheLinesEndedByCrLf) {
  TestRun run;
  run.NameRequest();
  run.files.files["/work/req42.out"] = "old content that must go\r\n";
  AppendToOutputData(run.state, "A", "1");
  // The same line again: repeated lines are both kept.
  AppendToOutputData(run.state, "A", "1");
  // StartResponseFile was not called, so this one call writes the whole file from memory.
  WriteOutputFile(run.state);
  EXPECT_EQ(run.files.files["/work/req42.out"], "A|1|1|1\r\nA|1|1|1\r\n");
  EXPECT_THAT(run.LogMessages(), ElementsAre("WriteOutputFile() called."));
}

TEST(WriteOutputFileTest, NothingAppendedGivesAnEmptyFile) {
  TestRun run;
  run.NameRequest();
  run.files.files["/work/req42.out"] = "old";
  // With no lines the earlier file is still replaced, so a reader cannot take the old response for
  // this run's.
  WriteOutputFile(run.state);
  EXPECT_EQ(run.files.files.at("/work/req42.out"), "");
}

// Every way the file can fail, before or while the lines stream or at the
// hand-over: the earlier file is gone unless deleting it failed, no partial
// or staged file is left, and the report stays in memory.
TEST(WriteOutputFileTest, FailureIsReportedIntoMemoryOnlyAndLeavesNoFile) {
  struct Case {
    const char* title;
    // Sets the failure in the file system before the run starts its response. The lambdas below
    // capture nothing, which lets them convert to this plain function pointer.
    void (*arrange)(InMemoryFileSystem&);
    bool earlier_file_kept;
  };
  const Case cases[] = {
      {"delete", [](InMemoryFileSystem& fs) { fs.fail_delete = kPermissionDenied; }, true},
      {"create", [](InMemoryFileSystem& fs) { fs.fail_create_staged = kPermissionDenied; }, false},
      {"write at the first flush",
       [](InMemoryFileSystem& fs) {
         fs.fail_staged_append = kPermissionDenied;
         // At offset 0 the first flush fails and no byte of the response gets through.
         fs.staged_failure_offset = 0;
       },
       false},
      {"write in the middle",
       [](InMemoryFileSystem& fs) {
         fs.fail_staged_append = kPermissionDenied;
         // Three full buffers and 17 bytes in, so part of the response is already staged when the
         // writing breaks and has to be removed again.
         fs.staged_failure_offset = 3 * ResponseLines::kStreamBufferBytes + 17;
       },
       false},
      {"commit", [](InMemoryFileSystem& fs) { fs.fail_commit = kPermissionDenied; }, false},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.NameRequest();
    run.files.files["/work/req42.out"] = "old";
    c.arrange(run.files);
    // Comes after arrange, so a failure while the file is being started is covered too.
    StartResponseFile(run.state);
    // The lines must add up to more than the middle case's offset. Each has 8 bytes besides its
    // digits, which makes 1,288,890 bytes in all.
    for (int i = 0; i < 100000; ++i) AppendToOutputData(run.state, "A", std::to_string(i));
    WriteOutputFile(run.state);
    // Exactly three lines: the report takes the place of the response, and none of the 100000
    // lines appended before is left in memory.
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|70", "REQUEST_ERROR_MSG|1|1|Permission denied",
                            "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteOutputFile"))
        << c.title;
    std::set<std::string> paths;
    for (const auto& [path, content] : run.files.files) paths.insert(path);
    // The log is expected in every case because WriteOutputFile logs its call.
    std::set<std::string> expected = {TestRun::kLogPath};
    if (c.earlier_file_kept) expected.insert("/work/req42.out");
    EXPECT_EQ(paths, expected) << c.title;
    if (c.earlier_file_kept) {
      EXPECT_EQ(run.files.files["/work/req42.out"], "old");
    }
  }
}

// The file holds exactly the bytes the in-memory lines would: lines before
// the stream started, lines filling the buffer to its last byte, lines
// longer than the buffer, far more bytes than the buffer holds.
TEST(WriteOutputFileTest, StreamedFileIsByteIdenticalToTheInMemoryLines) {
  // Both runs get the same lines, but only the first starts a stream. The bytes the second keeps
  // in memory are the expected content of the file.
  TestRun streamed;
  TestRun in_memory;
  for (TestRun* run : {&streamed, &in_memory}) {
    run->NameRequest();
  }
  const size_t kBuffer = ResponseLines::kStreamBufferBytes;
  auto append_both = [&](std::string_view name, const std::string& value) {
    AppendToOutputData(streamed.state, name, value);
    AppendToOutputData(in_memory.state, name, value);
  };
  // Appended before the stream starts, so it has to be carried over and come first in the file.
  append_both("BEFORE", "the stream started");
  StartResponseFile(streamed.state);
  // "X|1|1|" + value + CR LF fills the buffer exactly.
  append_both("X", std::string(kBuffer - 8 - streamed.state.OutputLines.Bytes().size(), 'x'));
  // The 8 taken off for X is six bytes of "X|1|1|" and two of CR LF, and what the buffer already
  // held is taken off as well. This line therefore begins where a full buffer ends.
  append_both("Y", "one byte past a full buffer");
  // Longer than three buffers, so the line cannot be held in one piece and has to go out in parts
  // or past the buffer.
  append_both("LONG", std::string(3 * kBuffer + 5, 'l'));
  // The values hold a bar and a CR LF, which the stream must pass on unchanged as the in-memory
  // form does.
  for (int i = 0; i < 200000; ++i) append_both("REQUEST_LINE", std::to_string(i) + "|v\r\nw");
  append_both("LONG", std::string(kBuffer, 'm'));
  // However much was appended, at most one buffer stays in memory while streaming.
  EXPECT_LE(streamed.state.OutputLines.Bytes().size(), kBuffer);
  const std::string expected(in_memory.state.OutputLines.Bytes());
  // Guards the test itself: if the buffer grew, these lines might no longer cause enough flushes
  // to prove anything.
  ASSERT_GT(expected.size(), 20 * kBuffer);

  WriteOutputFile(streamed.state);
  EXPECT_EQ(streamed.files.files.at("/work/req42.out"), expected);
  EXPECT_EQ(streamed.files.files.size(), 2u);  // the response and the log
  EXPECT_THAT(streamed.Output(), ::testing::IsEmpty());
}

// Lines appended after the hand-over (a session release's report) stay in
// memory; the file keeps what was there when it was handed over.
TEST(WriteOutputFileTest, LinesAfterTheHandOverStayInMemory) {
  TestRun run;
  run.NameRequest();
  StartResponseFile(run.state);
  AppendToOutputData(run.state, "A", "1");
  WriteOutputFile(run.state);
  // The file is already handed over, so this line can only go to memory. Output shows B alone,
  // because the lines that reached the file were released.
  AppendToOutputData(run.state, "B", "2");
  EXPECT_EQ(run.files.files["/work/req42.out"], "A|1|1|1\r\n");
  EXPECT_THAT(run.Output(), ElementsAre("B|1|1|2"));
}

TEST(WriteToLogFileTest, LineBreaksInAMessageStayOnItsLine) {
  TestRun run;
  // CR and LF are named one by one, including the pair at the end. The only real line end is the
  // one the log adds, so one message stays one line.
  WriteToLogFile(run.state, "name := a\r\nb\rc\nd\r\n");
  EXPECT_EQ(run.files.files[TestRun::kLogPath],
            "3/14/2002 2:05:09 PM - name := a<CR><LF>b<CR>c<LF>d<CR><LF>\r\n");
}

TEST(WriteToLogFileTest, AppendsDatedLinesBesideTheExecutable) {
  TestRun run;
  WriteToLogFile(run.state, "Kestrelbatch.exe started.");
  // Bars and dashes pass unchanged, although the dash also divides the date from the message.
  WriteToLogFile(run.state, "a | b - c");
  EXPECT_EQ(run.files.files[TestRun::kLogPath],
            "3/14/2002 2:05:09 PM - Kestrelbatch.exe started.\r\n"
            "3/14/2002 2:05:09 PM - a | b - c\r\n");
}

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
    TestRun run;
    // For the first case the variable is not set at all, which must give the same path as an empty
    // one.
    if (c.variable) run.Relocate(SourceBuildWith({{kLogFileVariable, *c.variable}}));
    // The folder has to be there, since a log whose folder is missing cannot be written.
    run.files.directories.insert("/var/log/kestrelbatch/");
    WriteToLogFile(run.state, "x");
    EXPECT_EQ(LogFilePath(run.state), c.log_path);
    EXPECT_EQ(run.files.files[c.log_path], "3/14/2002 2:05:09 PM - x\r\n");
    // One file only: a log named by the variable replaces the default one and is not written
    // beside it.
    EXPECT_EQ(run.files.files.size(), 1u);
  }
}

TEST(WriteToLogFileTest, MidnightWritesTheDateAlone) {
  TestRun run;
  // At exactly midnight the general date has no time part, so anything that splits log lines must
  // accept a date alone.
  run.clock.now = DateTime{2026, 1, 2, 0, 0, 0};
  WriteToLogFile(run.state, "x");
  EXPECT_EQ(run.files.files[TestRun::kLogPath], "1/2/2026 - x\r\n");
}

TEST(WriteToLogFileTest, UnwritableLogAddsOneReportPerLine) {
  TestRun run;
  run.files.fail_append = kPermissionDenied;
  WriteToLogFile(run.state, "one");
  WriteToLogFile(run.state, "two");
  // Each failed line adds a report of three lines, so two make six, and the source lines stand at
  // 2 and 5. The second message is tried again even though the first failed.
  ASSERT_EQ(run.Output().size(), 6u);
  EXPECT_EQ(run.Output()[2], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteToLogFile");
  EXPECT_EQ(run.Output()[5], "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteToLogFile");
}

// A lock that another process keeps costs the run one wait: the line that
// waited it out and every later one are written without the lock, and none
// is reported as failed.
TEST(WriteToLogFileTest, HeldLockIsWaitedForOncePerRun) {
  TestRun run;
  run.files.locked_by_others.insert(TestRun::kLogPath);
  for (const char* message : {"one", "two", "three"}) WriteToLogFile(run.state, message);
  EXPECT_THAT(run.LogMessages(), ElementsAre("one", "two", "three"));
  EXPECT_THAT(run.Output(), ::testing::IsEmpty());
  // The state remembers that the wait was given up, which is why the second and third lines do not
  // wait again.
  EXPECT_TRUE(run.state.log_lock_patience.given_up());
  // The count includes the first line, which was written without the lock after its wait ended.
  EXPECT_EQ(run.files.appended_without_lock, 3);
  EXPECT_EQ(run.state.record.log_lines_failed, 0u);
}

// A directory, FIFO or device at the log path is never written or waited
// on: each line is answered as a path/file access error.
TEST(WriteToLogFileTest, LogThatIsNotARegularFileAnswers75ForEachLine) {
  TestRun run;
  run.files.non_regular.insert(TestRun::kLogPath);
  WriteToLogFile(run.state, "one");
  WriteToLogFile(run.state, "two");
  const std::vector<std::string> report = {"REQUEST_RETURN_CODE|1|1|75",
                                           "REQUEST_ERROR_MSG|1|1|Path/File access error",
                                           "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteToLogFile"};
  // One full report for each of the two lines: a repeated failure is not folded into one. The
  // run's record counts them as well.
  std::vector<std::string> expected = report;
  expected.insert(expected.end(), report.begin(), report.end());
  EXPECT_EQ(run.Output(), expected);
  EXPECT_EQ(run.state.record.log_lines_failed, 2u);
}

// What a request or server sends cannot drive a terminal or swell the log.
TEST(WriteToLogFileTest, ControlCharactersAreNamedAndLongMessagesCut) {
  TestRun run;
  // Only the control bytes are replaced by their names. The rest of the escape sequence, [31m, is
  // printable and stays, but without its ESC it is plain text.
  WriteToLogFile(run.state, "Unsupported method.|Method Value := \x1B[31mred\x07");
  const std::string prefix = "Unsupported method.|Method Value := ";
  WriteToLogFile(run.state, prefix + std::string(1 << 20, 'M'));
  // The limit holds for the whole message, so the prefix uses up part of it and the Ms get the
  // rest. The note about the bytes left out is added on top of the limit.
  const size_t kept = kLogMessageMaxBytes - prefix.size();
  EXPECT_THAT(run.LogMessages(),
              ElementsAre(prefix + "<ESC>[31mred<BEL>", prefix + std::string(kept, 'M') + "... (" +
                                                            std::to_string((1 << 20) - kept) +
                                                            " more bytes)"));
}

// The self-check's question: why a line could not be written, asked without
// writing one.
TEST(LogFileFaultTest, NamesWhatWouldRefuseALine) {
  const struct {
    const char* title;
    void (*arrange)(InMemoryFileSystem&);
    // Empty when a line could be written. The owner below is filled only in the case where the log
    // belongs to another account.
    std::optional<int32_t> number;
    std::string owner;
  } cases[] = {
      {"a log that can be written", [](InMemoryFileSystem& fs) { fs.files[TestRun::kLogPath]; },
       std::nullopt, ""},
      {"no log yet, its folder there", [](InMemoryFileSystem&) {}, std::nullopt, ""},
      {"not a regular file",
       [](InMemoryFileSystem& fs) { fs.non_regular.insert(TestRun::kLogPath); },
       kPathFileAccessError, ""},
      {"no folder", [](InMemoryFileSystem& fs) { fs.directories.clear(); }, kPathNotFound, ""},
      {"another account's",
       [](InMemoryFileSystem& fs) { fs.refused_by_owner[TestRun::kLogPath] = "root"; },
       kPermissionDenied, "root"},
  };
  for (const auto& c : cases) {
    TestRun run;
    c.arrange(run.files);
    // A log that does not exist yet is no fault as long as its folder is there, because the first
    // line creates it.
    const std::optional<AppendFault> fault = LogFileFault(run.state);
    // Has to stop the test on a mismatch, since the number is read below whenever there is a
    // fault.
    ASSERT_EQ(fault.has_value(), c.number.has_value()) << c.title;
    if (fault) {
      EXPECT_EQ(fault->error.number(), *c.number) << c.title;
      EXPECT_EQ(fault->owner, c.owner) << c.title;
    }
    EXPECT_EQ(run.LogMessages().size(), 0u) << c.title;  // nothing written
  }
}

TEST(AppendErrorToOutputDataTest, ThreeLinesWithTheProgramNameAsPrefix) {
  TestRun run;
  // The source is the program name and the given name with nothing between them.
  AppendErrorToOutputData(run.state, -2147217843, "Login failed for user 'sa'.",
                          "ConnectToDatabase");
  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|-2147217843",
                                        "REQUEST_ERROR_MSG|1|1|Login failed for user 'sa'.",
                                        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase"));
  // The report is not logged. An unwritable log is reported in this same form, so logging here
  // would lead back to the failing log.
  EXPECT_TRUE(run.LogMessages().empty());
}

TEST(GeneralDateTextTest, UnitedStatesGeneralDate) {
  // Month, day and hour have no leading zero, while minutes and seconds have two digits. Hour 0 is
  // written as 12 AM and hour 12 as 12 PM.
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 14, 5, 9}), "3/14/2002 2:05:09 PM");
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 0, 0, 1}), "3/14/2002 12:00:01 AM");
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 12, 0, 0}), "3/14/2002 12:00:00 PM");
  EXPECT_EQ(GeneralDateText({2002, 12, 31, 23, 59, 59}), "12/31/2002 11:59:59 PM");
  // Midnight drops the time, and below, 12/30/1899, the zero day of OLE Automation dates, drops
  // the date.
  EXPECT_EQ(GeneralDateText({2002, 3, 14, 0, 0, 0}), "3/14/2002");
  EXPECT_EQ(GeneralDateText({1899, 12, 30, 9, 30, 0}), "9:30:00 AM");
  // Values no clock gives still fit the text's buffer.
  constexpr int kLow = std::numeric_limits<int>::min();
  // The longest text each field can give. The hour is the remainder of -2147483648 by 12, which is
  // -8, and being below 12 it counts as AM.
  EXPECT_EQ(GeneralDateText({kLow, kLow, kLow, kLow, kLow, kLow}),
            "-2147483648/-2147483648/-2147483648 -8:-2147483648:-2147483648 AM");
  // The last number is the offset from UTC in minutes: 60 gives +01:00 and -330 gives -05:30. The
  // milliseconds are filled up to three digits, and midnight keeps its time here, unlike in the
  // general date.
  EXPECT_EQ(Iso8601Text({{2026, 12, 17, 13, 42, 5}, 123, 60}), "2026-12-17T13:42:05.123+01:00");
  EXPECT_EQ(Iso8601Text({{2026, 1, 2, 0, 0, 0}, 7, -330}), "2026-01-02T00:00:00.007-05:30");
  EXPECT_EQ(Iso8601Text({{2026, 1, 2, 3, 4, 5}, 0, 0}), "2026-01-02T03:04:05.000+00:00");
  std::string appended = "DATE|1|1|";
  // Adds to the text already there, so a response line can be built in one string.
  AppendGeneralDateText(appended, {2024, 3, 1, 0, 5, 0});
  EXPECT_EQ(appended, "DATE|1|1|3/1/2024 12:05:00 AM");
}

}  // namespace
}  // namespace kestrel::testing
