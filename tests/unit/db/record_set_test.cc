// Reading result sets forward: buffered rows, streamed rows, and a failure
// while a streamed row is read.
#include "db/record_set.h"

#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/db_error.h"
#include "platform/run_error.h"

namespace kestrel::db {
namespace {

// Hands over the numbers from..to as one-column rows, then optionally fails.
class CountingStream : public RowStream {
 public:
  CountingStream(int64_t from, int64_t to, bool fail_at_end, int* alive)
      : next_(from), to_(to), fail_at_end_(fail_at_end), alive_(alive) {
    ++*alive_;
  }
  ~CountingStream() override { --*alive_; }

  bool Next(std::vector<DbValue>& row) override {
    if (next_ > to_) {
      if (fail_at_end_) {
        throw DatabaseFailure({DbError{-2147217900, "Read failed", "[desk]", "HY000", 1105}});
      }
      return false;
    }
    row.assign(1, next_++);
    return true;
  }

 private:
  int64_t next_;
  int64_t to_;
  bool fail_at_end_;
  int* alive_;
};

ResultSet Streamed(int64_t from, int64_t to, int* alive, bool fail_at_end = false) {
  ResultSet set;
  set.column_names = {"N"};
  set.stream = std::make_unique<CountingStream>(from, to, fail_at_end, alive);
  return set;
}

std::vector<int64_t> ReadAll(RecordSet& rs) {
  std::vector<int64_t> values;
  for (; !rs.Eof(); rs.MoveNext()) values.push_back(std::get<int64_t>(rs.Field(0)));
  return values;
}

TEST(RecordSetTest, ReadsBufferedRowsThenStreamedOnesThenTheNextSet) {
  int alive = 0;
  std::vector<ResultSet> sets;
  sets.push_back(Streamed(4, 6, &alive));
  sets.front().rows = {{int64_t{1}}, {int64_t{2}}};
  sets.push_back(Streamed(7, 7, &alive));
  sets.push_back(ResultSet{{"N"}, {}, nullptr});
  RecordSet rs(std::move(sets));

  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(alive, 1) << "a stream read to its end is let go";
  EXPECT_THROW(rs.Field(0), RunError);
  rs.NextRecordSet();
  EXPECT_EQ(ReadAll(rs), (std::vector<int64_t>{7}));
  rs.NextRecordSet();
  EXPECT_TRUE(rs.Eof());
  rs.NextRecordSet();
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_THROW(rs.Eof(), RunError);
}

TEST(RecordSetTest, LeavingAPartlyReadStreamLetsItGo) {
  int alive = 0;
  std::vector<ResultSet> sets;
  sets.push_back(Streamed(1, 1000, &alive));
  sets.push_back(Streamed(1, 1, &alive));
  {
    RecordSet rs(std::move(sets));
    rs.MoveNext();
    rs.NextRecordSet();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(std::get<int64_t>(rs.Field(0)), 1);
  }
  EXPECT_EQ(alive, 0);
}

// A back end whose one procedure answers with a stream that fails after two rows.
class FailingStreamBackend : public Backend {
 public:
  explicit FailingStreamBackend(int* alive) : alive_(alive) {}
  std::vector<ResultSet> Execute(const std::string&, std::vector<Parameter>&) override {
    std::vector<ResultSet> sets;
    sets.push_back(Streamed(1, 2, alive_, true));
    return sets;
  }

 private:
  int* alive_;
};

TEST(RecordSetTest, AStreamFailureIsTheConnectionsOwnFailure) {
  int alive = 0;
  Connection connection(
      [&alive](const ConnectionString&) { return std::make_unique<FailingStreamBackend>(&alive); });
  connection.Open(ConnectionString{});
  std::vector<Parameter> none;
  RecordSet rs(connection.Execute("_List", none));
  rs.MoveNext();
  try {
    rs.MoveNext();
    FAIL() << "the failing read did not throw";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), -2147217900);
    EXPECT_EQ(error.description(), "Read failed");
  }
  ASSERT_EQ(connection.Errors().size(), 1u);
  EXPECT_EQ(connection.Errors().front().native_error, 1105);
}

}  // namespace
}  // namespace kestrel::db
