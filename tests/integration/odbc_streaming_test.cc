// Result sets read from the server as the caller reads them: outputs read
// after the rows or before them, a server error after some rows, and a
// connection dropped in the middle of a result set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/record_set.h"
#include "db/stored_procedure_call.h"
#include "platform/run_error.h"
#include "support/odbc_peer_test.h"

namespace kestrel::testing {
namespace {

using db::DbError;
using db::DbValue;

// 3000 rows take many packets: the driver has to read on while the rows are read.
constexpr char kScenario[] = R"({
  "procedures": {
    "_ZEMProblemList": {
      "result_sets": [
        {"columns": [{"name": "ProblemID", "type": "varchar", "size": 20},
                     {"name": "Severity", "type": "int"},
                     {"name": "Description", "type": "varchar", "size": 200}],
         "generate": {"count": 3000, "row": ["P-{n}", "{n}", "A printer on floor {n} is out of toner."]}},
        {"columns": [{"name": "total", "type": "int"}], "rows": [[3000]]}],
      "outputs": [42]},
    "_ZEMGetEnumerations": {
      "result_sets": [{"columns": [{"name": "code", "type": "int"}],
                       "generate": {"count": 3000, "row": ["{n}"]}}],
      "outputs": [17]},
    "_ErrorAfterRows": {
      "result_sets": [{"columns": [{"name": "ProblemID", "type": "varchar", "size": 20}],
                       "generate": {"count": 2, "row": ["P-{n}"]},
                       "error": {"number": 1205, "state": 51, "class": 13,
                                 "message": "Transaction was deadlocked and has been chosen as the deadlock victim."}}],
      "outputs": [1]},
    "_DropInTheMiddle": {
      "result_sets": [{"columns": [{"name": "ProblemID", "type": "varchar", "size": 20}],
                       "generate": {"count": 5000, "row": ["P-{n}"]},
                       "drop_after_rows": 2500}]},
    "_ZEMConnect": {"outputs": [0, 0]}
  }
})";

class OdbcStreamingTest : public OdbcPeerTest {
 protected:
  void SetUp() override { StartPeerAndConnect(kScenario); }

  // A call of `procedure` with the usual first two inputs and one integer output.
  db::StoredProcedureCall Call(const std::string& procedure) {
    db::StoredProcedureCall call = ProblemCall(procedure);
    call.AddIntegerOutput();
    return call;
  }

  // Reads the current result set's first column as text, up to its end or
  // the first failure; the failure, if any, goes to `failure`.
  static std::vector<std::string> ReadTexts(db::RecordSet& rs, RunError* failure = nullptr) {
    std::vector<std::string> texts;
    try {
      for (; !rs.Eof(); rs.MoveNext()) texts.push_back(std::get<std::string>(rs.Field(0)));
    } catch (const RunError& error) {
      if (!failure) throw;
      *failure = error;
    }
    return texts;
  }
};

TEST_F(OdbcStreamingTest, RowsAreReadAsAskedAndOutputsAfterThem) {
  db::StoredProcedureCall call = Call("_ZEMProblemList");
  db::RecordSet tickets = call.Execute();
  ASSERT_EQ(tickets.FieldCount(), 3);
  EXPECT_EQ(tickets.FieldName(2), "Description");
  int64_t expected = 1;
  for (; !tickets.Eof(); tickets.MoveNext(), ++expected) {
    ASSERT_EQ(tickets.Field(0), DbValue("P-" + std::to_string(expected)));
    ASSERT_EQ(tickets.Field(1), DbValue(expected));
  }
  EXPECT_EQ(expected, 3001);
  tickets.NextRecordSet();
  ASSERT_FALSE(tickets.Eof());
  EXPECT_EQ(tickets.Field(0), DbValue(int64_t{3000}));
  EXPECT_EQ(call.Output("out1"), DbValue(int64_t{42}));
  EXPECT_TRUE(connection().Errors().empty());
}

TEST_F(OdbcStreamingTest, OutputsAskedForFirstLeaveEveryRowReadable) {
  db::StoredProcedureCall call = Call("_ZEMGetEnumerations");
  db::RecordSet values = call.Execute();
  EXPECT_EQ(call.Output("out1"), DbValue(int64_t{17}));
  int64_t expected = 1;
  for (; !values.Eof(); values.MoveNext(), ++expected) {
    ASSERT_EQ(values.Field(0), DbValue(expected));
  }
  EXPECT_EQ(expected, 3001);
  values.NextRecordSet();
  EXPECT_FALSE(values.IsOpen());
}

// The connection serves one call at a time: a call made while rows of an
// earlier one are still unread reads them into memory first, where the
// earlier record set finds them.
TEST_F(OdbcStreamingTest, AnotherCallWhileRowsAreUnreadLeavesThemReadable) {
  db::StoredProcedureCall list = Call("_ZEMProblemList");
  db::RecordSet tickets = list.Execute();
  tickets.MoveNext();
  ASSERT_EQ(tickets.Field(0), DbValue(std::string("P-2")));

  db::StoredProcedureCall other = Call("_ZEMGetEnumerations");
  db::RecordSet values = other.Execute();
  EXPECT_EQ(values.Field(0), DbValue(int64_t{1}));
  EXPECT_EQ(other.Output("out1"), DbValue(int64_t{17}));

  int64_t expected = 2;
  for (; !tickets.Eof(); tickets.MoveNext(), ++expected) {
    ASSERT_EQ(tickets.Field(0), DbValue("P-" + std::to_string(expected)));
  }
  EXPECT_EQ(expected, 3001);
  EXPECT_EQ(list.Output("out1"), DbValue(int64_t{42}));
}

TEST_F(OdbcStreamingTest, AServerErrorAfterSomeRowsFailsTheReadAfterThem) {
  db::StoredProcedureCall call = Call("_ErrorAfterRows");
  db::RecordSet rs = call.Execute();
  RunError failure(0, "");
  EXPECT_EQ(ReadTexts(rs, &failure), (std::vector<std::string>{"P-1", "P-2"}));
  EXPECT_EQ(failure.number(), db::kHresultServerError);
  EXPECT_EQ(failure.description(),
            "Transaction was deadlocked and has been chosen as the deadlock victim.");
  ASSERT_EQ(connection().Errors().size(), 1u);
  EXPECT_EQ(connection().Errors()[0],
            (DbError{db::kHresultServerError,
                     "Transaction was deadlocked and has been chosen as the deadlock victim.",
                     "[FreeTDS][SQL Server]", "42000", 1205}));

  // The connection goes on: the next call runs and succeeds.
  db::StoredProcedureCall next = Call("_ZEMConnect");
  next.AddIntegerOutput();
  next.Execute();
  EXPECT_EQ(next.Output("out1"), DbValue(int64_t{0}));
}

TEST_F(OdbcStreamingTest, ADroppedConnectionInTheMiddleOfTheRowsIsALinkFailure) {
  RunError failure(0, "");
  std::vector<std::string> read;
  {
    db::StoredProcedureCall call = Call("_DropInTheMiddle");
    db::RecordSet rs = call.Execute();
    read = ReadTexts(rs, &failure);
  }
  // Some rows arrive before the line goes dead, never more than were sent.
  EXPECT_GT(read.size(), 0u);
  EXPECT_LE(read.size(), 2500u);
  EXPECT_EQ(read.back(), "P-" + std::to_string(read.size()));
  EXPECT_EQ(failure.number(), db::kHresultFail);
  ASSERT_FALSE(connection().Errors().empty());
  EXPECT_EQ(connection().Errors()[0].native_error, 20017);
  EXPECT_EQ(connection().Errors()[0].number, db::kHresultFail);

  // The session given back at the end of a run then fails as a link failure.
  db::StoredProcedureCall logout = ProblemCall("_ZEMConnect");
  logout.AddIntegerInput(5);
  try {
    logout.Execute();
    ADD_FAILURE() << "a call on the dropped connection succeeded";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), db::kHresultFail);
  }
  ASSERT_FALSE(connection().Errors().empty());
  EXPECT_EQ(connection().Errors()[0].sql_state, "08S01");
}

}  // namespace
}  // namespace kestrel::testing
