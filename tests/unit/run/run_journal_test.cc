/*
 * Follows a run's facts from the lines added to its response into the run record, and from there
 * into one JSON line of the journal. Return codes are noted as AppendToOutputData and
 * AppendErrorToOutputData are called; the tests set other facts, such as the connection or the
 * trapped errors, straight into run.state.record. Record turns that state into text, and Write
 * appends the same text and a line feed to the file that kJournalFileVariable names, or does
 * nothing when none is named. Write hands back an error instead of adding it to the response or
 * the log.
 */
#include "run/run_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "kestrel_version.h"
#include "platform/installed_paths.h"
#include "run/log_file.h"
#include "run/response_data.h"
#include "run/response_file.h"
#include "run/trap.h"
#include "support/test_run.h"

namespace kestrel::testing {
namespace {

// The record with the two figures that change from run to run set to 0.
std::string Steady(const std::string& record) {
  // The key is captured and put back, so "pid":4312 becomes "pid":0. The time fields are left
  // alone because the expected record spells them out exactly.
  return std::regex_replace(record, std::regex(R"re("(pid|duration_ms)":\d+)re"), "\"$1\":0");
}

// A return code opens an entry, and the first message and source after it fill that entry. Other
// lines in between, such as the problem id, neither fill nor close it, and a second message is
// dropped.
TEST(NotedReturnCodesTest, EachCodeWithTheMessageAndSourceThatFollowIt) {
  TestRun run;
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "0");
  AppendToOutputData(run.state, "REQUEST_ERROR_MSG", "Problem Query completed without error.");
  AppendToOutputData(run.state, "REQUEST_PROBLEM_ID", "17");
  AppendToOutputData(run.state, "REQUEST_ERROR_MSG", "a second message is not the code's");
  // One call adds the code, the message and the source, with the routine's name prefixed:
  // WriteToLogFile is noted as KestrelbatchWriteToLogFile.
  AppendErrorToOutputData(run.state, 70, "Permission denied", "WriteToLogFile");
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "0");
  // This name ends in _CODE but its text is noted as the message of the code before it, just as
  // REQUEST_ERROR_MSG is.
  AppendToOutputData(run.state, "REQUEST_ERROR_MSG_CODE", "No Ticket(s) found.");
  // Set before the last code is added, since the flag's value at that moment decides whether the
  // code is marked as coming after the response.
  run.state.record.response_written = true;
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "-2147217871");
  const std::vector<NotedReturnCode>& codes = run.state.record.return_codes;
  ASSERT_EQ(codes.size(), 4u);
  // Flattens an entry to four strings so that one comparison covers all its fields.
  const auto fields = [](const NotedReturnCode& c) {
    return std::vector<std::string>{c.code, c.message, c.source, c.after_response ? "after" : ""};
  };
  EXPECT_EQ(fields(codes[0]),
            (std::vector<std::string>{"0", "Problem Query completed without error.", "", ""}));
  EXPECT_EQ(fields(codes[1]), (std::vector<std::string>{"70", "Permission denied",
                                                        "KestrelbatchWriteToLogFile", ""}));
  EXPECT_EQ(fields(codes[2]), (std::vector<std::string>{"0", "No Ticket(s) found.", "", ""}));
  EXPECT_EQ(fields(codes[3]), (std::vector<std::string>{"-2147217871", "", "", "after"}));
}

// Memory stays flat however much a run answers: a bounded number of codes,
// each cut, and a count of the rest.
TEST(NotedReturnCodesTest, BoundedInNumberAndLength) {
  TestRun run;
  StartResponseFile(run.state);
  const std::string huge(1 << 20, 'x');
  for (int i = 0; i < 100000; ++i) {
    AppendToOutputData(run.state, "REQUEST_RETURN_CODE", std::to_string(i));
    // Just the first message is huge: a mebibyte in each of the 100000 rounds would come to about
    // 100 GB.
    AppendToOutputData(run.state, "REQUEST_ERROR_MSG", i == 0 ? huge : "m");
    AppendToOutputData(run.state, "REQUEST_ERROR_SOURCE", "s");
  }
  const RunRecord& record = run.state.record;
  ASSERT_EQ(record.return_codes.size(), RunRecord::kNotedReturnCodesMax);
  // The count goes up once per code left out, not once per line, though each round adds three
  // lines.
  EXPECT_EQ(record.return_codes_not_noted, 100000 - RunRecord::kNotedReturnCodesMax);
  // The limit applies to the text kept; the note of how many bytes were cut comes on top of it.
  EXPECT_EQ(record.return_codes[0].message,
            std::string(RunRecord::kNotedTextMaxBytes, 'x') + "... (" +
                std::to_string(huge.size() - RunRecord::kNotedTextMaxBytes) + " more bytes)");
  // Code i was added in round i, so this value in the last place shows that the earliest codes are
  // kept and the later ones counted.
  EXPECT_EQ(record.return_codes.back().code, std::to_string(RunRecord::kNotedReturnCodesMax - 1));
  EXPECT_EQ(record.return_codes.back().source, "s");
}

TEST(RunJournalTest, RecordOfARunOnOneLine) {
  TestRun run;
  // Made before the request is named and the facts are set, so what the record shows of them must
  // come from the state handed to Record.
  const RunJournal journal(run.state);
  // The quote and the line feed must come out escaped; a raw line feed would split the record over
  // two lines.
  run.NameRequest("req\"42\n");
  run.state.ServerName = "db01,1433";
  // Gives the search for the password below something it could find.
  run.state.Password = "s3cret!";
  run.state.record.connection_opened = true;
  AppendErrorToOutputData(run.state, 70, "Permission denied", "WriteToLogFile");
  run.state.record.response_failure = RecordedError{"WriteOutputFile", 75, "Path/File access error",
                                                    "/work/req42.out: Is a directory"};
  run.state.record.trapped.push_back(
      RecordedError{"ReadInputFile", 57, "Device I/O error", "/work/req42.in: Input/output error"});
  run.state.record.log_lines_failed = 1;

  // Both time fields name one instant: 1016114709 seconds after the start of 1970 is 14:05:09 UTC
  // on 14 March 2002, and the last three digits are the milliseconds.
  const std::string record = journal.Record(run.state);
  EXPECT_EQ(
      Steady(record),
      std::string(R"({"time":"2002-03-14T14:05:09.000+00:00","time_unix_ms":1016114709000,)") +
          R"("pid":0,"program":"Kestrelbatch",)" + R"("version":")" + kProjectVersion +
          R"(","request_name":"req\"42\n",)" +
          R"("request_directory":"/work/","settings":"/apps/Kestrelbatch.reg",)" +
          R"("settings_rule":"beside the program","server":"db01,1433",)" +
          R"("connection_opened":true,"return_codes":[{"code":"70",)" +
          R"("message":"Permission denied","source":"KestrelbatchWriteToLogFile",)" +
          R"("after_response":false}],"return_codes_not_listed":0,)" +
          R"("response_written":false,"response_error":{"routine":"WriteOutputFile",)" +
          R"("number":75,"description":"Path/File access error",)" +
          R"("context":"/work/req42.out: Is a directory"},"earlier_response_kept":null,)" +
          R"("desk_change_refused":null,"trapped":[{"routine":)" +
          R"("ReadInputFile","number":57,"description":"Device I/O error",)" +
          R"("context":"/work/req42.in: Input/output error"}],"trapped_not_listed":0,)" +
          R"("logged_errors":[],"logged_errors_not_listed":0,"failed":true,)" +
          R"("log_lines_failed":1,"log_lock_given_up":false,"duration_ms":0})");
  EXPECT_THAT(record, ::testing::Not(::testing::HasSubstr("s3cret")));
  // Looks at the record as it came, since Steady would hide a process number of 0. The closing
  // brace and the anchor also hold duration_ms to the last place.
  EXPECT_TRUE(
      std::regex_search(record, std::regex(R"("pid":[1-9][0-9]*,.*"duration_ms":[0-9]+\}$)")))
      << record;
}

// What monitoring counts as a failed run, and the code a report of it names.
TEST(RunJournalTest, FailedRunsAndTheirFirstFailingCode) {
  const auto noted = [](std::string code) {
    return NotedReturnCode{std::move(code), "", "", false};
  };
  const RecordedError logged{"RequestProblemCustomerID", -2147217871, "Query timeout expired", ""};
  struct Case {
    const char* what;
    bool connected, written;
    std::vector<NotedReturnCode> codes;
    std::vector<RecordedError> logged;
    bool failed;
    std::string first;
  };
  // A missing connection or an unwritten response fails a run that answered 0, and then there is
  // no code to name. Otherwise a code other than 0 or a logged error fails it. Zeros are passed
  // over when the first code is sought, so 0 then 50000 gives 50000, and a response code such as
  // 600 goes before a logged error.
  const Case cases[] = {
      {"answered 0", true, true, {noted("0")}, {}, false, ""},
      {"answered nothing", true, true, {}, {}, false, ""},
      {"did not connect", false, true, {noted("0")}, {}, true, ""},
      {"response not written", true, false, {noted("0")}, {}, true, ""},
      {"a code after a 0", true, true, {noted("0"), noted("50000")}, {}, true, "50000"},
      {"an error in the log alone", true, true, {}, {logged}, true, "-2147217871"},
      {"a code before a logged error", true, true, {noted("600")}, {logged}, true, "600"},
  };
  for (const Case& c : cases) {
    RunRecord record;
    record.connection_opened = c.connected;
    record.response_written = c.written;
    record.return_codes = c.codes;
    record.logged = c.logged;
    EXPECT_EQ(RunFailed(record), c.failed) << c.what;
    EXPECT_EQ(FirstFailingCode(record), c.first) << c.what;
  }
}

// A run that took no name and directory, or had no command line, is
// recorded too; where the settings are the machine's registry, the key is
// named.
TEST(RunJournalTest, RunWithoutRequestRecordsNulls) {
  TestRun run("");
  PathSources windows = SourceBuildWith();
  windows.settings_in_machine_registry = true;
  run.Relocate(windows);
  const RunJournal journal(run.state);
  const std::string record = journal.Record(run.state);
  // The doubled backslashes are really in the record: the raw string keeps both, and JSON reads
  // each pair as one. A missing name or directory is null, whereas a missing server is an empty
  // string.
  EXPECT_THAT(record, ::testing::HasSubstr(R"("request_name":null,"request_directory":null,)"
                                           R"("settings":"HKEY_LOCAL_MACHINE\\Software\\)"));
  EXPECT_THAT(record,
              ::testing::HasSubstr(R"("settings_rule":"the machine's registry","server":"",)"
                                   R"("connection_opened":false,"return_codes":[],)"));
}

// Each TestRun has its own files in memory, so the journal's text is carried from the first run to
// the second by hand.
TEST(RunJournalTest, WritesOneLinePerRunWhereTheVariableNamesTheJournal) {
  TestRun first;
  TestRun second;
  std::string journal_text;
  for (TestRun* run : {&first, &second}) {
    run->Relocate(SourceBuildWith({{kJournalFileVariable, "/var/log/kb/journal.jsonl"}}));
    // Without this folder Write fails with kPathNotFound; it does not create one.
    run->files.directories.insert("/var/log/kb/");
    run->files.files["/var/log/kb/journal.jsonl"] = journal_text;
    const RunJournal journal(run->state);
    EXPECT_FALSE(journal.Write(run->state).has_value());
    const std::string written = run->files.files["/var/log/kb/journal.jsonl"];
    // Stops the test if the earlier lines were changed, before the substr below takes what follows
    // them as the new line.
    ASSERT_EQ(written.substr(0, journal_text.size()), journal_text);
    const std::string line = written.substr(journal_text.size());
    // Record is called afresh here, so the duration may differ from the one written and both sides
    // go through Steady.
    EXPECT_EQ(Steady(line), Steady(journal.Record(run->state)) + "\n");
    journal_text = written;
  }
  EXPECT_EQ(std::count(journal_text.begin(), journal_text.end(), '\n'), 2);
}

// No value from Write means no failure, not that a line was written, so the files are checked as
// well.
TEST(RunJournalTest, NoJournalUnlessOneIsNamed) {
  TestRun run;
  const RunJournal journal(run.state);
  EXPECT_FALSE(journal.Write(run.state).has_value());
  EXPECT_TRUE(run.files.files.empty());
}

// A journal that cannot be written changes neither the response nor the
// log; the failure is handed back. One whose lock is held is written
// without it after the wait.
TEST(RunJournalTest, JournalThatCannotBeWrittenChangesNothingElse) {
  TestRun run;
  run.Relocate(SourceBuildWith({{kJournalFileVariable, "/var/log/kb/journal.jsonl"}}));
  // Puts text in the log and the response first, so that a change to either would show.
  WriteToLogFile(run.state, "Kestrelbatch.exe started.");
  AppendToOutputData(run.state, "REQUEST_RETURN_CODE", "0");
  const std::string log = run.files.files[TestRun::kLogPath];
  const std::string response(run.state.OutputLines.Bytes());
  const RunJournal journal(run.state);

  const std::optional<RunError> no_folder = journal.Write(run.state);
  ASSERT_TRUE(no_folder.has_value());
  EXPECT_EQ(no_folder->number(), kPathNotFound);
  // The folder is still absent, yet the error changes: a path that is not a regular file is
  // refused ahead of the missing folder.
  run.files.non_regular.insert("/var/log/kb/journal.jsonl");
  const std::optional<RunError> fifo = journal.Write(run.state);
  ASSERT_TRUE(fifo.has_value());
  EXPECT_EQ(fifo->number(), kPathFileAccessError);
  EXPECT_EQ(run.files.files[TestRun::kLogPath], log);
  EXPECT_EQ(run.state.OutputLines.Bytes(), response);

  // Clears both earlier obstacles, leaving the held lock as the one thing in the way.
  run.files.non_regular.clear();
  run.files.directories.insert("/var/log/kb/");
  run.files.locked_by_others.insert("/var/log/kb/journal.jsonl");
  EXPECT_FALSE(journal.Write(run.state).has_value());
  EXPECT_EQ(run.files.appended_without_lock, 1);
  EXPECT_FALSE(run.state.log_lock_patience.given_up());  // the log's own patience is untouched
}

}  // namespace
}  // namespace kestrel::testing
