// A desk another process holds: the run's one allowance of waiting, and the
// answer it then gets.
#include <gtest/gtest.h>

#include <chrono>

#include "db/sandbox/busy_patience.h"
#include "db/sandbox/sandbox_desk_fixture.h"
#include "db/sandbox/sql_server_errors.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox::testing {
namespace {

using std::chrono::milliseconds;

// A sleeper that only counts: the waits cost no time, their sum is kept.
struct CountedSleeps {
  milliseconds total{0};
  int sleeps = 0;
  BusyPatience::Sleeper sleeper() {
    return [this](milliseconds wanted) {
      total += wanted;
      ++sleeps;
      return wanted;
    };
  }
};

TEST(BusyPatienceTest, OneAllowanceServesEveryWaitOfTheConnection) {
  CountedSleeps counted;
  BusyPatience patience(milliseconds(300), counted.sleeper());
  int attempt = 0;
  while (patience.WaitBeforeRetry(attempt)) ++attempt;
  EXPECT_GT(attempt, 3);
  EXPECT_GE(counted.total, milliseconds(300));
  EXPECT_LE(counted.total, milliseconds(300));  // the last sleep is cut to what is left
  // A later step finds the allowance spent: it fails at once, sleeping nothing.
  const int sleeps = counted.sleeps;
  EXPECT_FALSE(patience.WaitBeforeRetry(0));
  EXPECT_EQ(counted.sleeps, sleeps);
}

TEST(BusyPatienceTest, ASleepThatEndsEarlyStillCountsItsDelay) {
  int sleeps = 0;
  BusyPatience patience(milliseconds(50), [&sleeps](milliseconds) {
    ++sleeps;
    return milliseconds(0);
  });
  for (int attempt = 0; patience.WaitBeforeRetry(attempt); ++attempt) {
    ASSERT_LT(attempt, 1000) << "the allowance never ran out";
  }
  EXPECT_GT(sleeps, 0);
}

class DeskBusyTest : public SandboxDeskTest {
 protected:
  // Holds the whole desk as another process would with an exclusive
  // transaction in exclusive locking mode: no other connection may even read.
  std::unique_ptr<DeskFile> HoldWholeDesk() {
    auto holder = OpenDesk();
    holder->Run("PRAGMA locking_mode = EXCLUSIVE");
    holder->Run("BEGIN EXCLUSIVE");
    holder->Run("UPDATE desk_settings SET value = value WHERE name = 'schema_version'");
    return holder;
  }
  std::unique_ptr<BusyPatience> Patience() {
    return std::make_unique<BusyPatience>(std::chrono::seconds(kBusyPatienceSeconds),
                                          counted.sleeper());
  }
  CountedSleeps counted;
};

TEST_F(DeskBusyTest, OpeningAHeldDeskIsBusyWithinOneAllowance) {
  const auto holder = HoldWholeDesk();
  try {
    DeskFile::OpenExisting(DeskPath(), Patience());
    ADD_FAILURE() << "opened a desk another connection holds";
  } catch (const DeskFileError& e) {
    EXPECT_EQ(e.trouble(), DeskTrouble::kBusy) << e.what();
    EXPECT_NE(std::string(e.what()).find("is busy"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("not a sandbox desk"), std::string::npos) << e.what();
  }
  // Every step of the opening drew on the one allowance: never twice over.
  EXPECT_GE(counted.total, std::chrono::seconds(kBusyPatienceSeconds));
  EXPECT_LE(counted.total, std::chrono::seconds(kBusyPatienceSeconds));
}

TEST_F(DeskBusyTest, AfterOneBusyStepTheNextFailsAtOnce) {
  auto desk = DeskFile::OpenExisting(DeskPath(), Patience());
  auto writer = OpenDesk();
  WriteTransaction held(*writer);  // another run's write lock; readers go on
  Statement read(*desk, "SELECT count(*) FROM tickets");
  EXPECT_TRUE(read.Step());
  EXPECT_EQ(counted.sleeps, 0);
  for (int step = 0; step < 2; ++step) {
    try {
      WriteTransaction transaction(*desk);
      ADD_FAILURE() << "wrote while another connection holds the write lock";
    } catch (const DeskFileError& e) {
      EXPECT_EQ(e.trouble(), DeskTrouble::kBusy) << e.what();
    }
    EXPECT_LE(counted.total, std::chrono::seconds(kBusyPatienceSeconds)) << "step " << step;
  }
}

TEST(DeskFailureAnswerTest, EachTroubleIsAnsweredAsItIsNeverAsNoDesk) {
  struct Case {
    DeskTrouble trouble;
    std::vector<std::pair<std::string, int32_t>> records;  // SQLSTATE and native error
    int32_t number;
  };
  const Case cases[] = {
      {DeskTrouble::kMissing,
       {{"42000", 4060}, {"42000", 18456}, {"08001", 0}},
       kHresultServerError},
      {DeskTrouble::kNotADesk,
       {{"42000", 4060}, {"42000", 18456}, {"08001", 0}},
       kHresultServerError},
      {DeskTrouble::kBusy, {{"HYT00", 0}, {"HYT00", 0}, {"08001", 0}}, kHresultTimeout},
      {DeskTrouble::kFull, {{"HY000", 0}, {"08001", 0}}, kHresultFail},
      {DeskTrouble::kNotWritable, {{"HY000", 0}, {"08001", 0}}, kHresultFail},
      {DeskTrouble::kPermissionDenied, {{"HY000", 0}, {"08001", 0}}, kHresultFail},
      {DeskTrouble::kOutOfHandles, {{"HY000", 0}, {"08001", 0}}, kHresultFail},
  };
  for (const Case& c : cases) {
    const DeskFileError failure(1, "the cause in plain words", c.trouble);
    try {
      ThrowDeskUnusableAtLogIn("/srv/desk.sqlite", "kestrel", failure);
    } catch (const DatabaseFailure& answer) {
      const std::vector<DbError>& records = answer.records();
      ASSERT_EQ(records.size(), c.records.size()) << static_cast<int>(c.trouble);
      for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].sql_state, c.records[i].first) << static_cast<int>(c.trouble);
        EXPECT_EQ(records[i].native_error, c.records[i].second) << static_cast<int>(c.trouble);
      }
      EXPECT_EQ(records[0].number, c.number) << static_cast<int>(c.trouble);
      if (c.records[0].second != 4060) {
        // The cause is named in the records the log and the self-check show.
        bool named = false;
        for (const DbError& record : records) {
          named = named || record.description.find("the cause in plain words") != std::string::npos;
        }
        EXPECT_TRUE(named) << static_cast<int>(c.trouble);
      }
    }
  }
  // In a call, a busy desk is a query timeout; any other trouble a general error.
  try {
    ThrowDeskFailure(DeskFileError(5, "the desk is busy", DeskTrouble::kBusy));
  } catch (const DatabaseFailure& answer) {
    ASSERT_EQ(answer.records().size(), 2u);
    EXPECT_EQ(answer.records()[0],
              (DbError{kHresultTimeout, "Query timeout expired", "[Kestrel Sandbox]", "HYT00", 0}));
    EXPECT_EQ(answer.records()[1].description, "the desk is busy");
  }
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
