// The trap: what a trapped error leaves in the response, the log and the run
// record, whichever way it was raised and whichever trap caught it.
#include "run/trap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "main/main_routine.h"
#include "support/scripted_database.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "routine|number|description|context", to compare what the record keeps.
std::string Text(const RecordedError& e) {
  return e.routine + "|" + std::to_string(e.number) + "|" + e.description + "|" + e.context;
}

std::vector<std::string> TrappedTexts(const RunState& state) {
  std::vector<std::string> texts;
  for (const RecordedError& e : state.record.trapped) texts.push_back(Text(e));
  return texts;
}

// Every kind of failure a body may raise is answered with three lines and
// kept with its context; the routine's later steps are skipped.
TEST(RunTrappedTest, AnswersAndRecordsEveryKindOfFailure) {
  struct Case {
    const char* title;
    std::function<void()> raise;
    RecordedError recorded;
  };
  const Case cases[] = {
      {"file error with its context",
       [] { throw RunError(kPermissionDenied).set_context("/work/req42.in: Permission denied"); },
       {"ReadInputFile", 70, "Permission denied", "/work/req42.in: Permission denied"}},
      {"error without context",
       [] { throw RunError(kTypeMismatch); },
       {"ReadInputFile", 13, "Type mismatch", ""}},
      {"out of memory", [] { throw std::bad_alloc(); }, {"ReadInputFile", 7, "Out of memory", ""}},
      {"any other exception",
       [] { throw std::logic_error("broken"); },
       {"ReadInputFile", 51, "broken", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TestRun run;
    bool went_on = false;
    EXPECT_FALSE(RunTrapped(run.state, "ReadInputFile", [&] {
      c.raise();
      went_on = true;
    }));
    EXPECT_FALSE(went_on);
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|" + std::to_string(c.recorded.number),
                            "REQUEST_ERROR_MSG|1|1|" + c.recorded.description,
                            "REQUEST_ERROR_SOURCE|1|1|KestrelbatchReadInputFile"));
    EXPECT_THAT(TrappedTexts(run.state), ElementsAre(Text(c.recorded)));
    EXPECT_THAT(run.LogMessages(), IsEmpty());
    EXPECT_THAT(run.state.record.logged, IsEmpty());
    EXPECT_EQ(run.standard_error.str(), "");
  }
}

TEST(RunTrappedTest, FinishedBodyLeavesNoTrace) {
  TestRun run;
  EXPECT_TRUE(RunTrapped(run.state, "ReadInputFile", [] {}));
  EXPECT_THAT(run.Output(), IsEmpty());
  EXPECT_THAT(run.state.record.trapped, IsEmpty());
}

// The ADO error report logs the connection's errors and answers nothing in
// the response, so nothing is trapped; the first error is kept as logged, so
// the journal still counts the run as failed. With an empty collection it
// falls back to the plain answer, which is kept like any other.
TEST(RunTrappedWithAdoReportTest, RecordsOnlyWhatItAnswersInTheResponse) {
  const auto raise = [] { throw RunError(kTypeMismatch).set_context("in2"); };
  {
    TestRun run;
    run.database.open_failure = {ServerError(18456, "Login failed for user 'kestrel'.", "28000")};
    run.CreateConnection();
    EXPECT_ANY_THROW(run.state.DbConnection->Open(db::ConnectionString{}));
    EXPECT_FALSE(RunTrappedWithAdoReport(run.state, "RequestProblemAdd", raise));
    EXPECT_THAT(run.Output(), IsEmpty());
    EXPECT_THAT(run.state.record.trapped, IsEmpty());
    ASSERT_EQ(run.LogMessages().size(), 1u);
    EXPECT_THAT(run.LogMessages()[0], ::testing::StartsWith("ADO Error #-2147217843|"));
    ASSERT_EQ(run.state.record.logged.size(), 1u);
    EXPECT_EQ(run.state.record.logged[0].routine, "RequestProblemAdd");
    EXPECT_EQ(run.state.record.logged[0].number, -2147217843);
    EXPECT_EQ(run.state.record.logged[0].context, "SQL State: 28000, NativeError: 18456");
  }
  {
    TestRun run;
    run.Connect();
    EXPECT_FALSE(RunTrappedWithAdoReport(run.state, "RequestProblemAdd", raise));
    EXPECT_THAT(run.Output(),
                ElementsAre("REQUEST_RETURN_CODE|1|1|13", "REQUEST_ERROR_MSG|1|1|Type mismatch",
                            "REQUEST_ERROR_SOURCE|1|1|KestrelbatchRequestProblemAdd"));
    EXPECT_THAT(TrappedTexts(run.state), ElementsAre("RequestProblemAdd|13|Type mismatch|in2"));
    EXPECT_THAT(run.LogMessages(), IsEmpty());
  }
}

// Main's own trap and the log's keep their errors too: every answered error
// of a run is in the record, in the order of the response.
TEST(RunTrappedTest, MainAndTheLogKeepTheirErrorsInOrder) {
  TestRun run("req42");
  run.files.fail_append = kPermissionDenied;
  Main(run.state);
  EXPECT_THAT(TrappedTexts(run.state), ElementsAre("WriteToLogFile|70|Permission denied|",
                                                   "Main|9|Subscript out of range|"));
}

}  // namespace
}  // namespace kestrel::testing
