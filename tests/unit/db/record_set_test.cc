// Reading a call's results forward: rows fetched as the reader moves, outputs
// after the last result set, failures met while reading, and the connection
// handed on to the next call only once the earlier results are read.
#include "db/record_set.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/execution.h"
#include "db/stored_procedure_call.h"
#include "platform/run_error.h"

namespace kestrel::db {
namespace {

const DbError kAfterRows{-2147217900, "Read failed", "[desk]", "42000", 1105};

// One scripted result set: the numbers from..to as one-column rows, then
// optionally a failure where the end would be.
struct SetScript {
  int64_t from;
  int64_t to;
  bool fail_after_rows = false;
};

// What the back end saw, in order: "execute P", "row N", "end" (outputs
// stored), "failed".
using Events = std::vector<std::string>;

// Hands over each row only when it is asked for, and stores the output (the
// number of rows handed over in all) only past the last result set, as a
// back end reading off the wire does. Moving past a set that fails after its
// rows before reading to its end reports the failure then.
class LazyResults : public Results {
 public:
  LazyResults(std::vector<SetScript> sets, std::vector<Parameter>& parameters, Events& events,
              int& alive)
      : sets_(std::move(sets)), parameters_(parameters), events_(events), alive_(alive) {
    ++alive_;
  }
  ~LazyResults() override { --alive_; }

  std::optional<ResultSet> NextResultSet() override {
    if (next_set_ > 0 && sets_[next_set_ - 1].fail_after_rows && !failure_reported_) {
      Fail();
    }
    if (next_set_ >= sets_.size()) {
      if (!ended_) {
        for (Parameter& p : parameters_) {
          if (p.direction == Direction::kOutput) p.value = rows_handed_;
        }
        events_.push_back("end");
        ended_ = true;
      }
      return std::nullopt;
    }
    return ResultSet{{"N"}, std::make_unique<Rows>(*this, sets_[next_set_++])};
  }

 private:
  [[noreturn]] void Fail() {
    failure_reported_ = true;
    events_.push_back("failed");
    throw DatabaseFailure({kAfterRows});
  }

  class Rows : public RowStream {
   public:
    Rows(LazyResults& results, SetScript script) : results_(results), script_(script) {}
    bool Next(std::vector<DbValue>& row) override {
      if (script_.from > script_.to) {
        if (script_.fail_after_rows) results_.Fail();
        return false;
      }
      results_.events_.push_back("row " + std::to_string(script_.from));
      ++results_.rows_handed_;
      row.assign(1, script_.from++);
      return true;
    }

   private:
    LazyResults& results_;
    SetScript script_;
  };

  std::vector<SetScript> sets_;
  size_t next_set_ = 0;
  std::vector<Parameter>& parameters_;
  Events& events_;
  int& alive_;
  int64_t rows_handed_ = 0;
  bool ended_ = false;
  bool failure_reported_ = false;
};

// Every procedure answers with the scripted sets of its name.
class LazyBackend : public Backend {
 public:
  LazyBackend(std::map<std::string, std::vector<SetScript>> script, Events& events, int& alive)
      : script_(std::move(script)), events_(events), alive_(alive) {}
  std::unique_ptr<Results> Execute(const std::string& procedure,
                                   std::vector<Parameter>& parameters) override {
    events_.push_back("execute " + procedure);
    return std::make_unique<LazyResults>(script_[procedure], parameters, events_, alive_);
  }

 private:
  std::map<std::string, std::vector<SetScript>> script_;
  Events& events_;
  int& alive_;
};

class RecordSetTest : public ::testing::Test {
 protected:
  void Script(std::map<std::string, std::vector<SetScript>> script) {
    connection_.emplace([this, script](const ConnectionString&) {
      return std::make_unique<LazyBackend>(script, events_, alive_);
    });
    connection_->Open(ConnectionString{});
  }

  Connection& connection() { return *connection_; }

  // A call of `procedure` with one integer output, the rows handed over in all.
  std::unique_ptr<StoredProcedureCall> Call(const std::string& procedure) {
    auto call = std::make_unique<StoredProcedureCall>(connection(), procedure);
    call->AddIntegerOutput();
    return call;
  }

  // Reads the rest of the current result set.
  static std::vector<int64_t> ReadAll(RecordSet& rs) {
    std::vector<int64_t> values;
    for (; !rs.Eof(); rs.MoveNext()) values.push_back(std::get<int64_t>(rs.Field(0)));
    return values;
  }

  Events events_;
  int alive_ = 0;  // back-end results not yet let go

 private:
  std::optional<Connection> connection_;
};

TEST_F(RecordSetTest, RowsAreFetchedAsTheReaderMovesAndOutputsComeAfterTheLastSet) {
  Script({{"_List", {{1, 3}, {7, 7}}}});
  auto call = Call("_List");
  RecordSet rs = call->Execute();
  EXPECT_EQ(events_, (Events{"execute _List", "row 1"})) << "the first row is the current one";
  rs.MoveNext();
  EXPECT_EQ(events_.back(), "row 2");
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{2, 3}));
  rs.NextRecordSet();
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{7}));
  EXPECT_EQ(events_.back(), "row 7") << "nothing read beyond what was asked for";
  rs.NextRecordSet();
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_THROW(rs.Eof(), RunError);
  EXPECT_EQ(events_.back(), "end");
  EXPECT_EQ(alive_, 0) << "the back end's results are let go once all is read";
  EXPECT_EQ(call->Output("out1"), DbValue(int64_t{4}));
}

TEST_F(RecordSetTest, OutputsAskedForFirstReadTheRestIntoMemoryWhereTheRowsStayReadable) {
  Script({{"_List", {{1, 3}, {7, 8}}}});
  auto call = Call("_List");
  RecordSet rs = call->Execute();
  EXPECT_EQ(call->Output("out1"), DbValue(int64_t{5}));
  EXPECT_EQ(events_.back(), "end");
  EXPECT_EQ(alive_, 0);
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{1, 2, 3}));
  rs.NextRecordSet();
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{7, 8}));
  rs.NextRecordSet();
  EXPECT_FALSE(rs.IsOpen());
}

TEST_F(RecordSetTest, AnErrorAfterTheRowsComesAfterTheRowsAndIsTheCallsFailure) {
  Script({{"_List", {{1, 2, true}}}});
  auto call = Call("_List");
  RecordSet rs = call->Execute();
  std::vector<int64_t> read;
  try {
    for (; !rs.Eof(); rs.MoveNext()) read.push_back(std::get<int64_t>(rs.Field(0)));
    FAIL() << "the end of the rows was reported without the error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), kAfterRows.number);
    EXPECT_EQ(error.description(), "Read failed");
  }
  EXPECT_EQ(read, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(connection().Errors(), std::vector<DbError>{kAfterRows});
  EXPECT_FALSE(rs.IsOpen()) << "nothing is read after a failure";
  EXPECT_EQ(alive_, 0);
  EXPECT_EQ(events_.back(), "failed");
}

TEST_F(RecordSetTest, AnotherCallReadsTheEarlierResultsFirstAndTheyStayReadable) {
  Script({{"_List", {{1, 3}, {5, 5}}}, {"_Other", {}}});
  auto list = Call("_List");
  RecordSet rs = list->Execute();
  auto other = Call("_Other");
  other->Execute();
  EXPECT_EQ(events_, (Events{"execute _List", "row 1", "row 2", "row 3", "row 5", "end",
                             "execute _Other", "end"}));
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{1, 2, 3}));
  rs.NextRecordSet();
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{5}));
  EXPECT_EQ(list->Output("out1"), DbValue(int64_t{4}));
}

TEST_F(RecordSetTest, TheEndOfTheCallReadsWhatIsLeftAndLetsItGo) {
  Script({{"_List", {{1, 1000}, {1, 2}}}, {"_Failing", {{1, 1000, true}}}});
  {
    auto call = Call("_List");
    RecordSet rs = call->Execute();
    rs.MoveNext();
  }
  EXPECT_EQ(events_, (Events{"execute _List", "row 1", "row 2", "end"}))
      << "the rows not read are skipped, not fetched";
  EXPECT_EQ(alive_, 0);
  EXPECT_TRUE(connection().Errors().empty());

  // Nobody is left to report a failure met there to: it reaches the error
  // collection, and nothing throws.
  EXPECT_NO_THROW(Call("_Failing")->Execute());
  EXPECT_EQ(connection().Errors(), std::vector<DbError>{kAfterRows});
  EXPECT_EQ(alive_, 0);
}

TEST_F(RecordSetTest, ReadsOfAClosedOrEndedRecordSetThrow) {
  Script({{"_List", {{1, 1}}}});
  const RecordSet closed;
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_THROW(closed.Eof(), RunError);
  EXPECT_THROW(closed.FieldCount(), RunError);

  auto call = Call("_List");
  RecordSet rs = call->Execute();
  EXPECT_EQ(rs.FieldCount(), 1);
  EXPECT_EQ(rs.FieldName(0), "N");
  EXPECT_THROW(rs.FieldName(1), RunError);
  EXPECT_THROW(rs.Field(1), RunError);
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  EXPECT_THROW(rs.Field(0), RunError);
  EXPECT_THROW(rs.MoveNext(), RunError);
}

TEST(BufferedRowsTest, HandsOverItsRowsInOrderThenNoMore) {
  std::vector<ResultSet> sets;
  sets.push_back(BufferedResultSet({"A", "B"}, {{int64_t{1}, std::string("x")}, {DbNull{}}}));
  sets.push_back(BufferedResultSet({"C"}, {}));
  std::unique_ptr<Results> results = CompleteResults(std::move(sets));
  std::optional<ResultSet> first = results->NextResultSet();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->column_names, (std::vector<std::string>{"A", "B"}));
  std::vector<DbValue> row;
  ASSERT_TRUE(first->rows->Next(row));
  EXPECT_EQ(row, (std::vector<DbValue>{int64_t{1}, std::string("x")}));
  ASSERT_TRUE(first->rows->Next(row));
  EXPECT_EQ(row, (std::vector<DbValue>{DbNull{}}));
  EXPECT_FALSE(first->rows->Next(row));
  EXPECT_FALSE(first->rows->Next(row));
  std::optional<ResultSet> second = results->NextResultSet();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->rows->Next(row));
  EXPECT_FALSE(results->NextResultSet());
}

}  // namespace
}  // namespace kestrel::db
