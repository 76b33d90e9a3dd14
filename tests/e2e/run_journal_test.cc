// The run journal as monitoring reads it: one JSON object per run, on one
// line, whatever the run met; whole under parallel runs; and the recipes of
// docs/operations.md run on a real journal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"
#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

using Json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Points every run at a journal inside the test's own install and reads it back for the tests.
// Tests start the program through `install`, then take either the whole journal from Records() or
// the single record from OnlyRecord(). Records come in the order in which they were appended,
// which the tests that index into them rely on.
class RunJournalTest : public SandboxInstallTest {
 protected:
  void SetUp() override {
    SandboxInstallTest::SetUp();
    install.environment["KESTRELBATCH_JOURNAL"] = NativePath(JournalPath());
  }
  std::string JournalPath() const { return install.root() + "/journal.jsonl"; }

  // Every record of the journal, each checked to be one whole JSON object on
  // a line of its own.
  std::vector<Json> Records() const {
    // A journal with no lines gives an empty vector, so the caller has to check the count. getline
    // drops the newline, so a missing one after the last record goes unnoticed here;
    // RecordOfANormalRun checks that on the raw text.
    std::vector<Json> records;
    std::istringstream lines(ReadFileText(JournalPath()));
    for (std::string line; std::getline(lines, line);) {
      EXPECT_FALSE(line.empty());
      // With exceptions off, a bad line yields a discarded value, which is no object, so the check
      // below fails and names the line. Two records run together on one line fail too, because the
      // parser accepts nothing after the first object.
      Json record = Json::parse(line, nullptr, false);
      EXPECT_TRUE(record.is_object()) << "torn or not JSON: " << line;
      records.push_back(std::move(record));
    }
    return records;
  }
  // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. The test therefore goes on after a wrong count, and an empty journal gives a null Json
  // instead of reading front() of an empty vector.
  Json OnlyRecord() const {
    const std::vector<Json> records = Records();
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? Json() : records.front();
  }
};

// The request's method is refused, yet the run connects, writes its response and exits 0, so the
// record's return code is what tells the refusal.
TEST_F(RunJournalTest, RecordOfANormalRun) {
  install.WriteRequest("req42", UnsupportedRequest());
  ASSERT_EQ(install.RunRequest("req42").exit_code, 0);
  const std::string text = ReadFileText(JournalPath());
  // Searched in the raw text, before any parsing, so a password in any field would be found,
  // including fields this test does not name.
  EXPECT_THAT(text, Not(HasSubstr(BatchInstall::kDeskLoginPassword)));
  ASSERT_EQ(text.back(), '\n');
  const Json record = OnlyRecord();

  // Local time with milliseconds and a numeric offset, such as 2024-05-06T07:08:09.123+02:00.
  // regex_match must cover the whole string, so a trailing "Z" or a missing offset fails.
  EXPECT_TRUE(std::regex_match(record["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
      << record["time"];
  EXPECT_GT(record["pid"].get<int64_t>(), 0);
  EXPECT_EQ(record["program"], "Kestrelbatch");
  EXPECT_FALSE(record["version"].get<std::string>().empty());
  EXPECT_EQ(record["request_name"], "req42");
  // The directory is recorded with its trailing separator, as it stood in front of the request's
  // name.
  EXPECT_EQ(record["request_directory"], NativePath(install.requests() + "/"));
  if (TestingWindowsBuild()) {
    EXPECT_THAT(record["settings"].get<std::string>(),
                ::testing::StartsWith("HKEY_LOCAL_MACHINE\\"));
    EXPECT_EQ(record["settings_rule"], "the machine's registry");
  } else {
    EXPECT_EQ(record["settings"], install.bin() + "/Kestrelbatch.reg");
    EXPECT_EQ(record["settings_rule"], "set by $KESTRELBATCH_REGISTRY");
  }
  EXPECT_EQ(record["server"], "sandbox:desk.sqlite");
  EXPECT_EQ(record["connection_opened"], true);
  // Comparing the whole array proves that there is exactly one entry and that it has these four
  // keys and no others. The adjacent raw strings join into one JSON text.
  EXPECT_EQ(
      record["return_codes"],
      Json::parse(R"([{"code":"50000","message":"Request processor called {Kestrelbatch.exe })"
                  R"( does NOT support the REQUEST_DELETE method.","source":null,)"
                  R"("after_response":false}])"));
  EXPECT_EQ(record["return_codes_not_listed"], 0);
  EXPECT_EQ(record["response_error"], nullptr);
  EXPECT_EQ(record["trapped"], Json::array());
  EXPECT_EQ(record["log_lines_failed"], 0);
  EXPECT_EQ(record["log_lock_given_up"], false);
  EXPECT_GE(record["duration_ms"].get<int64_t>(), 0);
  EXPECT_EQ(record["response_written"], true);
  EXPECT_EQ(record["earlier_response_kept"], nullptr);
}

// The settings name a desk file that does not exist, so the run fails at connecting but still
// answers. Unlike the refused method, whose source is null, this code names the routine it came
// from.
TEST_F(RunJournalTest, RecordOfARunThatCannotConnect) {
  install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                        "sandbox:no-such-desk.sqlite");
  install.WriteRequest("req42", UnsupportedRequest());
  ASSERT_EQ(install.RunRequest("req42").exit_code, 0);
  const Json record = OnlyRecord();
  EXPECT_EQ(record["connection_opened"], false);
  EXPECT_EQ(record["server"], "sandbox:no-such-desk.sqlite");
  // Must stop the test on a mismatch, since the next line takes a reference to the first entry.
  ASSERT_EQ(record["return_codes"].size(), 1u);
  const Json& code = record["return_codes"][0];
  EXPECT_NE(code["code"], "0");
  EXPECT_EQ(code["source"], "KestrelbatchConnectToDatabase");
  // The record says what the response says.
  EXPECT_THAT(install.Response("req42"),
              HasSubstr("REQUEST_RETURN_CODE|1|1|" + code["code"].get<std::string>() + "\r\n" +
                        "REQUEST_ERROR_MSG|1|1|" + code["message"].get<std::string>() + "\r\n"));
}

// Runs that take no request are journalled too: no command line, or a name
// without a directory.
TEST_F(RunJournalTest, RunsWithoutARequestAreRecorded) {
  // The order of these two runs matters: records[0] below is the run with no command line,
  // records[1] the one given only a name.
  ASSERT_EQ(install.Run({}).exit_code, 0);
  ASSERT_EQ(install.Run({"req42"}).exit_code, 0);
  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 2u);
  for (const Json& record : records) {
    EXPECT_EQ(record["request_name"], nullptr);
    EXPECT_EQ(record["request_directory"], nullptr);
    EXPECT_EQ(record["connection_opened"], false);
    EXPECT_EQ(record["response_written"], false);
  }
  EXPECT_EQ(records[0]["return_codes"], Json::array());
  // Main's own error: in no response file, so here only.
  ASSERT_EQ(records[1]["return_codes"].size(), 1u);
  EXPECT_EQ(records[1]["return_codes"][0]["code"], "9");
  EXPECT_EQ(records[1]["return_codes"][0]["source"], "KestrelbatchMain");
}

// A directory where the response belongs: the response is not written, and
// the journal still has the run's record with what it answered.
TEST_F(RunJournalTest, RunWhoseResponseCannotBeWrittenIsRecorded) {
  // The directory takes the response's path before the run starts, so both removing an earlier
  // answer and writing the new one fail, and the record holds an error for each.
  install.WriteRequest("req42", UnsupportedRequest());
  std::filesystem::create_directory(install.requests() + "/req42.out");
  ASSERT_EQ(install.RunRequest("req42").exit_code, 0);
  const Json record = OnlyRecord();
  EXPECT_EQ(record["response_written"], false);
  EXPECT_EQ(record["response_error"]["routine"], "WriteOutputFile");
  EXPECT_EQ(record["response_error"]["number"], 75);
  EXPECT_THAT(record["response_error"]["context"].get<std::string>(), HasSubstr("req42.out"));
  // The directory could not be removed as an earlier answer either.
  EXPECT_EQ(record["earlier_response_kept"]["number"], 75);
  EXPECT_EQ(record["connection_opened"], true);
  ASSERT_GE(record["return_codes"].size(), 1u);
  // The request was processed to its end before the write failed, so its own answer comes first in
  // the record although no response file holds it.
  EXPECT_EQ(record["return_codes"][0]["code"], "50000");
}

// A journal that cannot be written changes neither the response nor the log.
TEST_F(RunJournalTest, JournalThatCannotBeWrittenChangesNothingElse) {
  // This first run, with a working journal, sets the response and log lines that the second run
  // must repeat.
  install.WriteRequest("req42", UnsupportedRequest());
  ASSERT_EQ(install.RunRequest("req42").exit_code, 0);
  const std::string response = install.Response("req42");
  const std::vector<std::string> logged = install.LogMessages();
  // The log is appended to, so without this the second reading would hold the lines of both runs.
  // The journal file has to go as well, or the directory could not take its name.
  std::filesystem::remove(install.LogPath());
  std::filesystem::remove(JournalPath());
  std::filesystem::create_directory(JournalPath());
  const ProcessResult result = install.RunRequest("req42");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(install.Response("req42"), response);
  EXPECT_EQ(install.LogMessages(), logged);
  EXPECT_THAT(result.output, HasSubstr("run journal was not written"));
}

// Parallel runs each add one whole record.
TEST_F(RunJournalTest, ParallelRunsGiveOneWholeRecordEach) {
  constexpr int kWorkers = 8;
  constexpr int kRunsEach = 20;
  // The names come from the keys of a map, so each is expected exactly once. Multisets make a run
  // recorded twice differ from `ran` just as a lost one does; here 8 workers with 20 runs each
  // should give 160 records.
  std::multiset<std::string> ran;
  for (const auto& [name, run] : install.RunSideBySide(UnsupportedRequest(), kWorkers, kRunsEach)) {
    ran.insert(name);
  }
  std::multiset<std::string> seen;
  for (const Json& record : Records()) {
    seen.insert(record["request_name"].get<std::string>());
    EXPECT_EQ(record["return_codes"].size(), 1u);
  }
  EXPECT_EQ(seen, ran);
}

// The monitoring recipes of docs/operations.md: each "jq" line after a
// "# <title>" line, run as written on a real journal.
std::map<std::string, std::string> JqRecipes() {
  std::map<std::string, std::string> recipes;
  std::istringstream doc(ReadFileText(std::string(KESTREL_SOURCE_DIR) + "/docs/operations.md"));
  std::string title;
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("# ", 0) == 0) {
      title = line.substr(2);
    } else if (line.rfind("jq ", 0) == 0 && !title.empty()) {
      recipes[title] = line;
    }
  }
  return recipes;
}

TEST_F(RunJournalTest, MonitoringRecipesCountWhatTheRecordsHold) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "the recipes are the host's shell";
  install.WriteRequest("bad", UnsupportedRequest());
  install.WriteRequest("good", EnumRequest());
  // The order of the runs fixes the records' places: two refused requests at 0 and 1, the good one
  // at 2, the run without a command line at 3, the customer lookup at 4 and the good request
  // without a desk at 5.
  install.RunRequest("bad");
  install.RunRequest("bad");
  install.RunRequest("good");
  install.Run({});
  // A lookup whose call fails answers in the log alone, no return code: the
  // desk has lost the table its customer-id procedure reads.
  {
    // Renaming the table leaves a desk that still opens, so the run connects and fails only in the
    // call. The inner block ends this test's own use of the desk before the program opens it.
    auto desk = db::sandbox::DeskFile::OpenExisting(install.DeskPath());
    db::sandbox::Statement(*desk, "ALTER TABLE customers RENAME TO customers_gone").Run();
  }
  install.WriteRequest("customer", ProblemRequest("REQUEST_CUSTOMER_ID", "0001", "1"));
  install.RunRequest("customer");
  install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                        "sandbox:no-such-desk.sqlite");
  install.RunRequest("good");
  const std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 6u);
  const Json& customer = records[4];
  EXPECT_EQ(customer["request_name"], "customer");
  EXPECT_TRUE(customer["return_codes"].empty()) << customer;
  EXPECT_TRUE(customer["response_written"].get<bool>());
  ASSERT_FALSE(customer["logged_errors"].empty()) << customer;
  EXPECT_EQ(customer["logged_errors"][0]["routine"], "RequestProblemCustomerID");
  EXPECT_TRUE(customer["failed"].get<bool>());

  const std::map<std::string, std::string> recipes = JqRecipes();
  // Runs the recipe through the shell with the journal's path in the environment. LC_ALL=C makes
  // sorting go by bytes, the order in which the std::map behind the expected tally is walked. A
  // missing recipe is reported with ADD_FAILURE because the lambda returns a string.
  const auto run = [&](const std::string& title) {
    const auto recipe = recipes.find(title);
    if (recipe == recipes.end()) {
      ADD_FAILURE() << "no recipe \"" << title << "\" in docs/operations.md";
      return std::string();
    }
    const ProcessResult result =
        RunProcess({"/bin/sh", "-c", recipe->second},
                   {{"KESTRELBATCH_JOURNAL", JournalPath()}, {"LC_ALL", "C"}});
    EXPECT_EQ(result.exit_code, 0) << recipe->second << "\n" << result.output;
    return result.output;
  };

  int failed = 0;
  std::map<std::string, int> codes;
  std::vector<Json> not_connected;
  for (const Json& record : records) {
    // Works out failure anew from the record's other fields, so the program's own "failed" is
    // checked and not merely believed. A run fails if it did not connect, wrote no response,
    // logged an error or returned any code other than "0".
    bool failure = !record["connection_opened"].get<bool>() ||
                   !record["response_written"].get<bool>() || !record["logged_errors"].empty();
    for (const Json& code : record["return_codes"]) {
      if (code["code"] == "0") continue;
      failure = true;
      // Keys take the form "code source" with "-" for a null source, so the refused request counts
      // under "50000 -".
      ++codes[code["code"].get<std::string>() + " " +
              (code["source"].is_null() ? "-" : code["source"].get<std::string>())];
    }
    EXPECT_EQ(record["failed"].get<bool>(), failure) << record;
    failed += failure ? 1 : 0;
    if (!record["connection_opened"].get<bool>()) {
      // Holds just the fields the recipe prints. Json objects compare equal whatever the order of
      // their keys, so the recipe may print them in another order.
      not_connected.push_back(Json{{"time", record["time"]},
                                   {"pid", record["pid"]},
                                   {"request_name", record["request_name"]},
                                   {"server", record["server"]}});
    }
  }
  EXPECT_EQ(failed, 5);  // all but the good enumeration
  EXPECT_EQ(run("Runs that failed"), std::to_string(failed) + "\n");

  std::string tally;  // as uniq -c counts
  for (const auto& [code, count] : codes) {
    const std::string number = std::to_string(count);
    // The count is right-aligned in seven columns: a count of 2 gives six spaces, "2", a space and
    // then the key. The padding needs counts of at most seven digits.
    tally += std::string(7 - number.size(), ' ') + number + " " + code + "\n";
  }
  EXPECT_EQ(run("Return codes other than 0, by code and source"), tally);
  EXPECT_EQ(codes["50000 -"], 2);

  std::vector<Json> listed;
  std::istringstream lines(run("Runs that did not connect"));
  // Each output line has to be a complete JSON object, so the recipe must print compactly; parse
  // throws on anything else and fails the test.
  for (std::string line; std::getline(lines, line);) listed.push_back(Json::parse(line));
  EXPECT_EQ(listed, not_connected);
  // These are the run without a command line and the last one, whose desk does not exist. The
  // fixed count keeps the comparison above from passing on two empty lists.
  EXPECT_EQ(not_connected.size(), 2u);
}

}  // namespace
}  // namespace kestrel::e2e
