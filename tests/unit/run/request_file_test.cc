/*
 * Checks how a request file becomes lines and how those lines answer a lookup by NAME.
 * ReadInputFile takes the path that NameRequest set, reads the file from the in-memory file system
 * and fills state.InputLines, which GetValueFromPair then searches. ReadRequestLines is the
 * reading loop, also called directly with a small bound. A failure is answered with three response
 * lines, and the lines completed before it stay in the list. A missing file is only logged.
 */
#include "run/request_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/request_lines.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reads the bytes as the request file of a fresh run and returns its lines. The run ends with the
// call, so tests that look at the log or the response set up their own.
std::vector<std::string> ReadLines(const std::string& bytes) {
  TestRun run;
  run.files.files["/work/req42.in"] = bytes;
  run.NameRequest();
  ReadInputFile(run.state);
  return run.state.InputLines.lines();
}

TEST(ReadInputFileTest, SplitsAtCrLfAndLoneCrOnly) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line counts as blank when it is empty or holds only spaces. In A CR CR LF B the first CR
  // ends A, and the CR LF after it ends an empty line, which is skipped.
  const Case cases[] = {
      {"A|1|1|a\r\nB|1|1|b\r\n", {"A|1|1|a", "B|1|1|b"}},
      {"A|1|1|a\rB|1|1|b", {"A|1|1|a", "B|1|1|b"}},
      {"A|1|1|a\nB|1|1|b\r\n", {"A|1|1|a\nB|1|1|b"}},  // a lone LF stays in the line
      {"A|1|1|a", {"A|1|1|a"}},                        // no final line end
      {"\r\n   \r\n\r\nA\r\n  \r", {"A"}},             // blank lines are skipped
      {"\t\t\r\n", {"\t\t"}},                          // tabs are not blanks
      {"  A|1|1| a  \r\n", {"  A|1|1| a  "}},          // kept as read
      {"A\r\r\nB", {"A", "B"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the line ends and other unprintable bytes, so the failing case can be
    // told apart in the output.
    EXPECT_EQ(ReadLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST(ReadInputFileTest, AByteOrderMarkAtTheStartIsNotText) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The partial mark is written as two literals because a hex escape takes in every hex digit
  // after it, and the A would become part of the last byte.
  const Case cases[] = {
      {bom + "REQUEST_TYPE|1|1|T\r\nB|1|1|b", {"REQUEST_TYPE|1|1|T", "B|1|1|b"}},
      {bom + "\r\nA", {"A"}},  // the mark alone makes a blank line
      {bom + "  \r\nA", {"A"}},
      {bom, {}},
      {bom + bom + "A", {bom + "A"}},           // only the first mark is dropped
      {"A\r\n" + bom + "B", {"A", bom + "B"}},  // inside the file it is text
      {"\xEF\xBB"
       "A",
       {"\xEF\xBB"
        "A"}},  // a partial mark is text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
  }

  // Shows why the mark has to go: left in place it would be part of the first NAME, and the lookup
  // of REQUEST_TYPE would find nothing.
  TestRun run;
  run.files.files["/work/req42.in"] = bom + "REQUEST_TYPE|1|1|REQUEST_PROBLEM\r\n";
  run.NameRequest();
  ReadInputFile(run.state);
  EXPECT_EQ(GetValueFromPair(run.state, "REQUEST_TYPE"), "REQUEST_PROBLEM");
}

TEST(ReadInputFileTest, KeepsBinaryAndNulBytes) {
  // The length is given because the text holds a NUL, at which a plain C string would end. Seven
  // bytes of text, the NUL, y and 0xFF make the 10 bytes of the first line; CR, LF and B bring the
  // total to 13.
  const std::string bytes("A|1|1|x\0y\xff\r\nB", 13);
  EXPECT_THAT(ReadLines(bytes), ElementsAre(std::string("A|1|1|x\0y\xff", 10), "B"));
}

TEST(ReadInputFileTest, CrLfSplitAcrossReadChunksIsOneLineEnd) {
  // The reader takes 64 KiB at a time: put the CR last in the first chunk.
  std::string first(64 * 1024 - 1, 'x');
  // The x run is 65535 bytes, so the CR is byte 65536 and the LF opens the next chunk. A reader
  // that forgot the CR between chunks would leave the LF at the front of B.
  const std::string bytes = first + "\r\nB";
  EXPECT_THAT(ReadLines(bytes), ElementsAre(first, "B"));
}

TEST(ReadInputFileTest, LogsEntryAndMissingFile) {
  TestRun run;
  run.NameRequest();
  ReadInputFile(run.state);
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("ReadInputFile() called. File name := /work/req42.in",
                          "ReadInputFile() could not find file. File name := /work/req42.in"));
  // A missing file is no error for the response: the list stays empty and nothing is answered.
  EXPECT_TRUE(run.state.InputLines.empty());
  EXPECT_THAT(run.Output(), IsEmpty());
}

TEST(ReadInputFileTest, ReadFailureReportsAndKeepsLinesReadBefore) {
  TestRun run;
  run.NameRequest();
  std::string bytes = "A|1|1|a\r\n" + std::string(70 * 1024, 'x') + "\r\nC|1|1|c\r\n";
  run.files.files["/work/req42.in"] = bytes;
  run.files.fail_read_after_bytes_number = kDeviceIoError;
  // The failure comes after 65536 bytes, inside the long line that starts at byte 9. That line has
  // no end yet and is dropped, so one line is kept and C is not reached. The file has 71700 bytes
  // in all, the total named in the log.
  run.files.read_failure_offset = 64 * 1024;
  ReadInputFile(run.state);
  EXPECT_THAT(run.state.InputLines.lines(), ElementsAre("A|1|1|a"));
  EXPECT_THAT(run.Output(),
              ElementsAre("REQUEST_RETURN_CODE|1|1|57", "REQUEST_ERROR_MSG|1|1|Device I/O error",
                          "REQUEST_ERROR_SOURCE|1|1|KestrelbatchReadInputFile"));
  // The log tells the list is cut, and where.
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("ReadInputFile() called. File name := /work/req42.in",
                          "ReadInputFile() read only part of the file; the request is cut. File "
                          "name := /work/req42.in|Bytes read := 65536 of " +
                              std::to_string(bytes.size()) + "|Lines kept := 1"));
}

// A file that ends before the size it had when opened (another process cut
// it while it was read) is logged as cut; its lines are used. A complete
// read logs nothing beyond its entry line.
TEST(ReadInputFileTest, AFileEndingBeforeItsSizeIsLoggedAsCut) {
  for (const bool cut : {false, true}) {
    TestRun run;
    run.NameRequest();
    run.files.files["/work/req42.in"] = "A|1|1|a\r\nB|1|1|b\r\n";
    // The two lines are 9 bytes each, so 18 bytes arrive where 100 were announced.
    if (cut) run.files.reported_sizes["/work/req42.in"] = 100;
    ReadInputFile(run.state);
    EXPECT_THAT(run.state.InputLines.lines(), ElementsAre("A|1|1|a", "B|1|1|b"));
    // A short file is not answered as an error, so the log line is the only sign of it.
    EXPECT_THAT(run.Output(), IsEmpty());
    std::vector<std::string> log = {"ReadInputFile() called. File name := /work/req42.in"};
    if (cut) {
      log.push_back(
          "ReadInputFile() read only part of the file; the request is cut. File name := "
          "/work/req42.in|Bytes read := 18 of 100|Lines kept := 2");
    }
    EXPECT_EQ(run.LogMessages(), log);
  }
}

TEST(ReadInputFileTest, OpenFailureIsReported) {
  TestRun run;
  run.NameRequest();
  // The file is there, so the failure comes from opening it and not from the check that it exists.
  run.files.files["/work/req42.in"] = "A|1|1|a\r\n";
  run.files.fail_open_for_reading = kPermissionDenied;
  ReadInputFile(run.state);
  EXPECT_THAT(run.Output(),
              ElementsAre("REQUEST_RETURN_CODE|1|1|70", "REQUEST_ERROR_MSG|1|1|Permission denied",
                          "REQUEST_ERROR_SOURCE|1|1|KestrelbatchReadInputFile"));
}

// Nothing readable at the path, or something that is not a regular file
// (a FIFO would block the run): logged as not found, never opened.
TEST(ReadInputFileTest, MissingOrNotARegularFileCountsAsNotFound) {
  // The first round has nothing at the path, the second something that is not a regular file. Both
  // must look the same in the log.
  for (const bool non_regular : {false, true}) {
    TestRun run;
    run.NameRequest();
    if (non_regular) run.files.non_regular.insert("/work/req42.in");
    ReadInputFile(run.state);
    EXPECT_THAT(run.LogMessages(),
                ElementsAre("ReadInputFile() called. File name := /work/req42.in",
                            "ReadInputFile() could not find file. File name := /work/req42.in"));
    EXPECT_THAT(run.files.opened_for_reading, IsEmpty());
    EXPECT_THAT(run.state.InputLines.lines(), IsEmpty());
    EXPECT_THAT(run.Output(), IsEmpty());
  }
}

// A file past the bound is refused as it opens, before a byte is read; one
// that grows past it while read keeps the lines read before.
TEST(ReadInputFileTest, FileLargerThanTheBoundIsOutOfMemory) {
  const std::vector<std::string> kOutOfMemory = {
      "REQUEST_RETURN_CODE|1|1|7", "REQUEST_ERROR_MSG|1|1|Out of memory",
      "REQUEST_ERROR_SOURCE|1|1|KestrelbatchReadInputFile"};
  // The bound itself is still accepted and one byte more is refused. Only the reported size is
  // raised, while the content stays at 9 bytes, so the refusal can come from nothing but the size.
  for (const uint64_t size : {kRequestFileMaxBytes, kRequestFileMaxBytes + 1}) {
    TestRun run;
    run.NameRequest();
    run.files.files["/work/req42.in"] = "A|1|1|a\r\n";
    run.files.reported_sizes["/work/req42.in"] = size;
    ReadInputFile(run.state);
    if (size > kRequestFileMaxBytes) {
      // The one good line is missing too, because the refusal comes before the first read.
      EXPECT_THAT(run.state.InputLines.lines(), IsEmpty());
      EXPECT_EQ(run.Output(), kOutOfMemory);
    } else {
      EXPECT_THAT(run.state.InputLines.lines(), ElementsAre("A|1|1|a"));
      EXPECT_THAT(run.Output(), IsEmpty());
    }
  }
}

TEST(ReadRequestLinesTest, MoreBytesThanTheBoundFailAfterTheLinesBefore) {
  TestRun run;
  const std::string text = "A|1|1|a\r\n" + std::string(100 * 1024, 'x') + "\r\nB|1|1|b\r\n";
  run.files.files["/r.in"] = text;
  std::unique_ptr<SequentialFile> file = run.files.OpenForReading("/r.in");
  RequestLines lines;
  try {
    // The bound is 81920 bytes and the text has 102420, so it is passed inside the long line. Only
    // the line completed before that is kept.
    ReadRequestLines(*file, lines, 80 * 1024);
    ADD_FAILURE() << "read past the bound";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kOutOfMemory);
  }
  EXPECT_THAT(lines.lines(), ElementsAre("A|1|1|a"));

  file = run.files.OpenForReading("/r.in");
  RequestLines all;
  // A bound equal to the size is enough, and the long line then counts as one of the three.
  ReadRequestLines(*file, all, text.size());
  EXPECT_EQ(all.size(), 3u);
}

// The request lines, the NAME asked for and the value expected. An empty value stands for a NAME
// that is not found as well as for one without text.
struct LookupCase {
  std::vector<std::string> lines;
  std::string name;
  std::string value;
};

class GetValueFromPairTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(GetValueFromPairTest, FindsTheValue) {
  TestRun run;
  run.Request(GetParam().lines);
  EXPECT_EQ(GetValueFromPair(run.state, GetParam().name), GetParam().value);
  // None of these cases is an error, not even the NAME that is missing or the short line of
  // another NAME.
  EXPECT_THAT(run.Output(), IsEmpty());
}

// NAMEs are compared without outer blanks but with their case. The value is the fourth field and
// ends at the next bar, so a|b gives a. Values of repeated lines are joined by one blank and
// trimmed only afterwards: " a " and " b " give "a   b", and an empty line between a and b leaves
// two blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetValueFromPairTest,
    ::testing::Values(
        LookupCase{{"REQUEST_TYPE|1|1|REQUEST_PROBLEM"}, "REQUEST_TYPE", "REQUEST_PROBLEM"},
        LookupCase{{"  REQUEST_TYPE  |1|1|  REQUEST_PROBLEM  "}, "REQUEST_TYPE", "REQUEST_PROBLEM"},
        LookupCase{{"REQUEST_TYPE|1|1|x"}, "  REQUEST_TYPE ", "x"},
        LookupCase{{"request_type|1|1|x"}, "REQUEST_TYPE", ""},
        LookupCase{{"D|1|1|first", "D|1|1|second"}, "D", "first second"},
        LookupCase{{"D|1|1|a", "D|1|1|", "D|1|1|b"}, "D", "a  b"},
        LookupCase{{"D|1|1| a ", "D|1|1| b "}, "D", "a   b"}, LookupCase{{"D|1|1|a|b"}, "D", "a"},
        LookupCase{{"D||||"}, "D", ""},
        LookupCase{{"\tD|1|1|x"}, "D", ""},  // a tab is part of the NAME
        LookupCase{{"D|1|1|x"}, "E", ""}, LookupCase{{}, "D", ""},
        LookupCase{{"A|1", "D|1|1|x"}, "D", "x"}));  // a short line of another NAME is fine

TEST(GetValueFromPairErrorTest, MatchingLineWithThreeFieldsReportsNine) {
  TestRun run;
  // The second line has the right NAME but no fourth field. The lookup then gives up as a whole
  // and drops the "first" it had already found.
  run.Request({"REQUEST_DESCRIPTION|1|1|first", "REQUEST_DESCRIPTION|1|1", "OTHER|1|1|o"});
  EXPECT_EQ(GetValueFromPair(run.state, "REQUEST_DESCRIPTION"), "");
  EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|9",
                                        "REQUEST_ERROR_MSG|1|1|Subscript out of range",
                                        "REQUEST_ERROR_SOURCE|1|1|KestrelbatchGetValueFromPair"));
  EXPECT_EQ(GetValueFromPair(run.state, "OTHER"), "o");
  // Still three lines: the bad line is reported when its own NAME is looked up, and a lookup of
  // OTHER passes it by.
  EXPECT_EQ(run.Output().size(), 3u);
}

TEST(GetValueFromPairErrorTest, LookupsAfterMoreLinesSeeThem) {
  TestRun run;
  run.Request({"A|1|1|a"});
  EXPECT_EQ(GetValueFromPair(run.state, "A"), "a");
  // Request adds to the lines already there. The lookup before it must not fix the result, so a
  // list or index built for the first lookup has to take in later lines.
  run.Request({"A|1|1|b"});
  EXPECT_EQ(GetValueFromPair(run.state, "A"), "a b");
}

}  // namespace
}  // namespace kestrel::testing
