/*
 * Checks the text that announces a failed run. The tests fill the run's record by hand, build a
 * RunJournal from the same state and pass both to FailedRunEventText, with the error that kept the
 * journal from being written, if there was one. A run that succeeded gives no text; a failed one
 * gives a line for the request, one for the first failing code or the reason there is none, and
 * one for the journal record.
 */
#include "run/failed_run_event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run/run_journal.h"
#include "run/run_record.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::HasSubstr;

constexpr char kJournal[] = "/var/log/kb/journal.jsonl";

// A run that connected and wrote its response, answering `codes` in order.
void Answered(TestRun& run, std::initializer_list<const char*> codes) {
  // Both flags are set, so the codes alone decide whether the run failed. A test that needs a flag
  // off has to clear it after this call.
  run.NameRequest("req42");
  run.state.record.connection_opened = true;
  run.state.record.response_written = true;
  for (const char* code : codes) run.state.record.return_codes.push_back({code, "", "", false});
}

// Only a failed run (as the journal counts it) is reported, naming the
// request, its first failing code and its journal record.
TEST(FailedRunEventTest, OnlyFailedRunsWithRequestCodeAndJournalRecord) {
  TestRun succeeded;
  Answered(succeeded, {"0"});
  EXPECT_EQ(FailedRunEventText(succeeded.state, RunJournal(succeeded.state), std::nullopt),
            std::nullopt);

  TestRun failed;
  failed.Relocate(SourceBuildWith({{kJournalFileVariable, kJournal}}));
  // The leading 0 is success and is passed over, 50002 is the first failing code, and 600 after it
  // is not mentioned.
  Answered(failed, {"0", "50002", "600"});
  const RunJournal journal(failed.state);
  const std::optional<std::string> text = FailedRunEventText(failed.state, journal, std::nullopt);
  ASSERT_TRUE(text.has_value());
  // regex_match must cover the whole text, so an added line or a line end after the pid would fail
  // here. The time is fixed by the run's clock, but the pid changes with the process and is
  // matched by a pattern.
  EXPECT_TRUE(std::regex_match(
      *text, std::regex("Kestrelbatch: request \"req42\" in /work/ failed\\.\r\n"
                        "First failing return code: 50002\r\n"
                        "Run journal: /var/log/kb/journal\\.jsonl, the record with "
                        "\"time\":\"2002-03-14T14:05:09\\.000\\+00:00\" and \"pid\":[1-9][0-9]*")))
      << *text;
  // The pointer is the record's own "time" and "pid".
  const std::string record = journal.Record(failed.state);
  EXPECT_THAT(record, HasSubstr(R"("time":"2002-03-14T14:05:09.000+00:00")"));
  // The pid is the last thing in the text, so what follows the last colon is the number alone. The
  // comma in the search below keeps 12 from matching a record with 123.
  const std::string pid = text->substr(text->rfind(':') + 1);
  EXPECT_THAT(record, HasSubstr("\"pid\":" + pid + ","));
}

// Without a failing code, the event says why the run failed; without a
// journal record, why there is none.
TEST(FailedRunEventTest, SaysWhyWhenThereIsNoCodeOrNoRecord) {
  struct Case {
    const char* what;
    bool connected, written;
    std::optional<RunError> journal_failure;
    const char* journal;  // null: none kept
    std::string code_line, journal_line;
  };
  const Case cases[] = {
      {"not connected, no journal", false, true, std::nullopt, nullptr,
       "First failing return code: none (the database connection was not opened)",
       "Run journal: none kept ($KESTRELBATCH_JOURNAL names one)"},
      {"response not written, journal failed", true, false,
       RunError(kPathNotFound).set_context(kJournal + std::string(": No such file or directory")),
       kJournal, "First failing return code: none (the response was not written)",
       "Run journal: /var/log/kb/journal.jsonl, not written: /var/log/kb/journal.jsonl: No such "
       "file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun run;
    // With a null journal the variable stays unset, and the expected line tells the reader which
    // variable to set.
    if (c.journal != nullptr) run.Relocate(SourceBuildWith({{kJournalFileVariable, c.journal}}));
    Answered(run, {"0"});
    // These follow Answered, which turns both flags on. The only code is 0, so the cleared flag is
    // the sole cause of the failure.
    run.state.record.connection_opened = c.connected;
    run.state.record.response_written = c.written;
    const std::optional<std::string> text =
        FailedRunEventText(run.state, RunJournal(run.state), c.journal_failure);
    ASSERT_TRUE(text.has_value());
    // The CR LF on both sides pins a whole line, while the journal line below must end the text
    // without one.
    EXPECT_THAT(*text, HasSubstr("\r\n" + c.code_line + "\r\n"));
    EXPECT_THAT(*text, ::testing::EndsWith("\r\n" + c.journal_line));
  }

  // The record is left as built, with no codes filled in, and the run still counts as failed.
  TestRun unnamed("");
  const std::optional<std::string> text =
      FailedRunEventText(unnamed.state, RunJournal(unnamed.state), std::nullopt);
  ASSERT_TRUE(text.has_value());
  EXPECT_THAT(*text, ::testing::StartsWith("Kestrelbatch: a run that named no request failed."));
}

}  // namespace
}  // namespace kestrel::testing
