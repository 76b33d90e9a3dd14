// _ZEMProblemList: search and the columns the query handler reads by name.
#include <gtest/gtest.h>

#include <vector>

#include "db/sandbox/sandbox_desk_fixture.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox::testing {
namespace {

// Reads go through a session from AutoConnect, which has no user. Tests that also need tickets of
// their own log in separately for a second handle.
class SandboxProblemListTest : public SandboxDeskTest {
 protected:
  void SetUp() override {
    SandboxDeskTest::SetUp();
    handle_ = AutoConnect().handle;
    // A fatal failure in SetUp keeps the test body from running, so no test searches with a dead
    // handle.
    ASSERT_GT(handle_, 1);
  }

  // Reads the set to its end and keeps the order of the rows, so comparing the result checks the
  // sorting as well as the matches.
  std::vector<std::string> Ids(RecordSet rs) {
    std::vector<std::string> ids;
    for (; !rs.Eof(); rs.MoveNext()) ids.push_back(std::get<std::string>(Column(rs, "ProblemID")));
    return ids;
  }

  // Zero is never a live session, so a handle that was not set is refused.
  int32_t handle_ = 0;
};

TEST_F(SandboxProblemListTest, AnswersTheTwelveColumnsByNameWithTypedValues) {
  RecordSet rs = ProblemList(handle_, "PRB0000001");
  const std::vector<std::string> expected = {
      "ProblemID",   "User",        "System",   "Component",   "Item",
      "Module",      "ProblemType", "Severity", "DateEntered", "DateUpdated",
      "Description", "ProblemCode", "Status"};
  // Further columns may follow the expected ones, such as Solution and DateClosed, so only a
  // minimum is required. The check is fatal because the loop below reads the names by position.
  ASSERT_GE(rs.FieldCount(), 13);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(rs.FieldName(static_cast<int>(i)), expected[i]);
  ASSERT_FALSE(rs.Eof());
  // A DbValue compares its type along with its value: a severity delivered as the text "2" would
  // fail against int64_t{2}.
  EXPECT_EQ(Column(rs, "ProblemID"), DbValue(std::string("PRB0000001")));
  EXPECT_EQ(Column(rs, "User"), DbValue(std::string("jsmith")));
  EXPECT_EQ(Column(rs, "Severity"), DbValue(int64_t{2}));
  EXPECT_EQ(Column(rs, "DateEntered"), DbValue(DateTime{2024, 3, 4, 9, 15, 0}));
  EXPECT_EQ(Column(rs, "DateUpdated"), DbValue(DateTime{2024, 3, 4, 10, 2, 0}));
  EXPECT_EQ(Column(rs, "ProblemCode"), DbValue(std::string("SW01")));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
}

TEST_F(SandboxProblemListTest, NewTicketIsNeverUpdatedSoItsDateUpdatedIsNull) {
  const Created c = CreateTicket(LogIn().handle);
  RecordSet rs = ProblemList(handle_, std::get<std::string>(c.id));
  ASSERT_FALSE(rs.Eof());
  EXPECT_TRUE(IsNull(Column(rs, "DateUpdated")));
  EXPECT_TRUE(std::holds_alternative<DateTime>(Column(rs, "DateEntered")));
}

// Ids are handed out in order of creation, so the two calls must stay in this order for the
// expected lists to hold.
TEST_F(SandboxProblemListTest, MatchesEveryNonEmptySearchValue) {
  const int32_t user = LogIn().handle;
  Fields other;
  other.system = "ORDERS";
  other.problem_code = "DB01";
  CreateTicket(user);         // PRB0000003: WEBSHOP / HTTPD / web-01 / TLS / SW01
  CreateTicket(user, other);  // PRB0000004: ORDERS ... DB01
  struct Case {
    const char* what;
    std::vector<std::string> search;  // id, system, component, item, module, code
    std::vector<std::string> ids;
  };
  // An empty value does not filter, and the others must all match. Values are compared whole and
  // without regard to letter case: "webshop" finds WEBSHOP, "WEB" finds nothing. The second new
  // ticket changes only system and code, so the search by component, item and module still finds
  // it.
  const Case cases[] = {
      {"all empty",
       {"", "", "", "", "", ""},
       {"PRB0000001", "PRB0000002", "PRB0000003", "PRB0000004"}},
      {"id", {"PRB0000002", "", "", "", "", ""}, {"PRB0000002"}},
      {"system, any case", {"", "webshop", "", "", "", ""}, {"PRB0000001", "PRB0000003"}},
      {"system and code", {"", "WEBSHOP", "", "", "", "SW01"}, {"PRB0000001", "PRB0000003"}},
      {"code", {"", "", "", "", "", "DB01"}, {"PRB0000004"}},
      {"id and other system", {"PRB0000001", "ORDERS", "", "", "", ""}, {}},
      {"part of a value", {"", "WEB", "", "", "", ""}, {}},
      {"component item module",
       {"", "", "HTTPD", "web-01", "TLS", ""},
       {"PRB0000001", "PRB0000003", "PRB0000004"}},
      {"unknown id", {"PRB0000099", "", "", "", "", ""}, {}},
  };
  for (const Case& c : cases) {
    const auto& s = c.search;
    EXPECT_EQ(Ids(ProblemList(handle_, s[0], s[1], s[2], s[3], s[4], s[5])), c.ids) << c.what;
  }
}

TEST_F(SandboxProblemListTest, NoMatchIsAnOpenEmptyRecordSet) {
  RecordSet rs = ProblemList(handle_, "PRB0000099");
  EXPECT_TRUE(rs.IsOpen());
  EXPECT_TRUE(rs.Eof());
  // The columns can be read even when there is no row.
  EXPECT_EQ(rs.FieldName(0), "ProblemID");
}

TEST_F(SandboxProblemListTest, ListBeingReadSurvivesWritesOnTheSameDesk) {
  // The rows come from the desk as they are read: sessions opened and closed
  // and a ticket created meanwhile do not break the read.
  RecordSet rs = ProblemList(handle_, "");
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(Column(rs, "ProblemID"), DbValue(std::string("PRB0000001")));
  const int32_t user = LogIn().handle;
  CreateTicket(user);
  LogOut(user);
  rs.MoveNext();
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(Column(rs, "ProblemID"), DbValue(std::string("PRB0000002")));
  while (!rs.Eof()) rs.MoveNext();
  // Whether the list already being read shows the new ticket is left open; a fresh list must show
  // it.
  EXPECT_EQ(Ids(ProblemList(handle_, "")),
            (std::vector<std::string>{"PRB0000001", "PRB0000002", "PRB0000003"}));
}

TEST_F(SandboxProblemListTest, DeadHandleIsAnErrorOfTheProcedure) {
  // Live handles start above 1, so 1 is as dead as 0 or a negative number.
  for (int32_t handle : {0, -2, 1}) {
    EXPECT_THROW(ProblemList(handle, ""), RunError);
    // Exactly one entry on every pass: errors of the previous call must not pile up.
    ASSERT_EQ(Db().Errors().size(), 1u);
    EXPECT_EQ(Db().Errors()[0].native_error, 50000);
    EXPECT_EQ(Db().Errors()[0].number, kHresultServerError);
  }
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
