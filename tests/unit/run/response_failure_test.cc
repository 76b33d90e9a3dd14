// A response file that cannot be written reaches no response: the run tells
// the operator in one log line and one line on standard error, and keeps the
// facts for the run journal. An earlier response that cannot be removed when
// the run begins is told at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run/response_data.h"
#include "run/response_file.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ResponseFailureTest, WrittenResponseTellsNothingMore) {
  TestRun run;
  run.NameRequest();
  run.files.files["/work/req42.out"] = "old";
  StartResponseFile(run.state);
  AppendToOutputData(run.state, "A", "1");
  WriteOutputFile(run.state);
  EXPECT_THAT(run.LogMessages(), ElementsAre("WriteOutputFile() called."));
  EXPECT_EQ(run.standard_error.str(), "");
  EXPECT_TRUE(run.state.record.response_written);
  EXPECT_FALSE(run.state.record.response_failure);
  EXPECT_FALSE(run.state.record.earlier_response_kept);
}

// Whichever step fails, the same three lines stay in memory, and one line
// each in the log and on standard error names the routine, the error and the
// path (the in-memory files give no system words, so the path stands alone).
TEST(ResponseFailureTest, FailureIsToldInTheLogAndOnStandardError) {
  struct Case {
    const char* title;
    void (*arrange)(InMemoryFileSystem&);
    int32_t number;
    const char* description;
  };
  const Case cases[] = {
      {"stage", [](InMemoryFileSystem& fs) { fs.fail_create_staged = kPermissionDenied; }, 70,
       "Permission denied"},
      {"write",
       [](InMemoryFileSystem& fs) {
         fs.fail_staged_append = kDiskFull;
         fs.staged_failure_offset = 0;
       },
       61, "Disk full"},
      {"hand over", [](InMemoryFileSystem& fs) { fs.fail_commit = kPathFileAccessError; }, 75,
       "Path/File access error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TestRun run;
    run.NameRequest();
    c.arrange(run.files);
    StartResponseFile(run.state);
    AppendToOutputData(run.state, "A", "1");
    WriteOutputFile(run.state);

    const std::string number = std::to_string(c.number);
    const std::string line =
        "WriteOutputFile() failed: " + number + " " + c.description + ": /work/req42.out";
    EXPECT_THAT(run.LogMessages(), ElementsAre("WriteOutputFile() called.", line));
    EXPECT_EQ(run.standard_error.str(), "Kestrelbatch: " + line + "\n");
    EXPECT_THAT(run.Output(), ElementsAre("REQUEST_RETURN_CODE|1|1|" + number,
                                          std::string("REQUEST_ERROR_MSG|1|1|") + c.description,
                                          "REQUEST_ERROR_SOURCE|1|1|KestrelbatchWriteOutputFile"));
    EXPECT_FALSE(run.state.record.response_written);
    ASSERT_TRUE(run.state.record.response_failure);
    EXPECT_EQ(run.state.record.response_failure->routine, "WriteOutputFile");
    EXPECT_EQ(run.state.record.response_failure->number, c.number);
    ASSERT_EQ(run.state.record.trapped.size(), 1u);
    EXPECT_EQ(run.state.record.trapped[0].routine, "WriteOutputFile");
  }
}

// An earlier response goes as soon as the path is known, before any work,
// so no caller takes it for this run's answer meanwhile.
TEST(ResponseFailureTest, EarlierResponseGoesWhenTheRunStarts) {
  TestRun run;
  run.NameRequest();
  run.files.files["/work/req42.out"] = "an earlier answer";
  StartResponseFile(run.state);
  EXPECT_EQ(run.files.files.count("/work/req42.out"), 0u);
  EXPECT_THAT(run.LogMessages(), IsEmpty());
}

// One that cannot be removed is told at once, not answered in the response
// (whose lines stay as they were); the run goes on, and the response file's
// own failure at the end is told as well.
TEST(ResponseFailureTest, EarlierResponseThatStaysIsToldAtOnce) {
  TestRun run;
  run.NameRequest();
  run.files.files["/work/req42.out"] = "an earlier answer";
  run.files.fail_delete = kPermissionDenied;
  StartResponseFile(run.state);

  const std::string kept =
      "WriteOutputFile() failed to remove the earlier response: 70 Permission denied: "
      "/work/req42.out";
  EXPECT_THAT(run.LogMessages(), ElementsAre(kept));
  EXPECT_EQ(run.standard_error.str(), "Kestrelbatch: " + kept + "\n");
  EXPECT_THAT(run.Output(), IsEmpty());
  ASSERT_TRUE(run.state.record.earlier_response_kept);
  EXPECT_EQ(run.state.record.earlier_response_kept->number, 70);
  EXPECT_THAT(run.state.record.trapped, IsEmpty());

  AppendToOutputData(run.state, "A", "1");
  WriteOutputFile(run.state);
  const std::string failed = "WriteOutputFile() failed: 70 Permission denied: /work/req42.out";
  EXPECT_THAT(run.LogMessages(), ElementsAre(kept, "WriteOutputFile() called.", failed));
  EXPECT_EQ(run.standard_error.str(), "Kestrelbatch: " + kept + "\nKestrelbatch: " + failed + "\n");
  EXPECT_EQ(run.files.files["/work/req42.out"], "an earlier answer");
}

// A line break in the path cannot start a line of its own on standard error.
TEST(ResponseFailureTest, LineBreakInThePathStaysOnTheLine) {
  TestRun run("a\nb /work");
  run.NameRequest("a\nb");
  run.files.fail_delete = kPermissionDenied;
  run.files.files["/work/a\nb.out"] = "old";
  StartResponseFile(run.state);
  EXPECT_EQ(run.standard_error.str(),
            "Kestrelbatch: WriteOutputFile() failed to remove the earlier response: 70 "
            "Permission denied: /work/a<LF>b.out\n");
}

}  // namespace
}  // namespace kestrel::testing
