// _ZEMCreateRequest, _ZEMUpdateRequest and _ZEMCloseRequest.
#include <gtest/gtest.h>

#include <regex>

#include "db/sandbox/sandbox_desk_fixture.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox::testing {
namespace {

// Every test starts with one live session of a logged-in user, whose handle the helpers pass
// along. The desk holds two seeded tickets, so the first one created in a test is PRB0000003.
class SandboxTicketTest : public SandboxDeskTest {
 protected:
  void SetUp() override {
    SandboxDeskTest::SetUp();
    handle_ = LogIn().handle;
    ASSERT_GT(handle_, 1);
  }

  // A refused creation answers an empty id and not an error, so this then returns "" and the
  // caller's next check has to notice it.
  std::string NewTicket(const Fields& f = {}) {
    const Created c = CreateTicket(handle_, f);
    return std::get<std::string>(c.id);
  }

  // The ticket's row from _ZEMProblemList.
  RecordSet Find(const std::string& id) {
    // The fatal gtest checks return without a value and cannot be used in a function that returns
    // one, so an empty result is only recorded here.
    RecordSet rs = ProblemList(handle_, id);
    EXPECT_FALSE(rs.Eof()) << id;
    return rs;
  }

  int32_t handle_ = 0;
};

TEST_F(SandboxTicketTest, CreateStoresAnOpenTicketAndAnswersItsIdAndDate) {
  Fields f;
  f.description = "Caf\xC3\xA9 terminal shows \xE2\x82\xAC 0.00";  // wide text, UTF-8 held
  const Created c = CreateTicket(handle_, f);
  const std::string id = std::get<std::string>(c.id);
  EXPECT_EQ(id, "PRB0000003");  // after the two seeded tickets
  // The change procedures take the id as a text of at most 20 characters.
  EXPECT_LE(id.size(), 20u);
  EXPECT_TRUE(std::regex_match(std::get<std::string>(c.date),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  EXPECT_EQ(c.status, DbValue(int64_t{0}));

  RecordSet rs = Find(id);
  EXPECT_EQ(Column(rs, "User"), DbValue(std::string("demo")));
  EXPECT_EQ(Column(rs, "Description"), DbValue(f.description));
  EXPECT_EQ(Column(rs, "Severity"), DbValue(int64_t{3}));
  EXPECT_EQ(Column(rs, "Status"), DbValue(std::string("Open")));
  // The next creation takes the next number, with no gap.
  EXPECT_EQ(NewTicket(), "PRB0000004");
}

TEST_F(SandboxTicketTest, CreateWithoutALiveSessionStoresNothing) {
  // None of these is a live handle. The refusal arrives as status 101 with an empty id and raises
  // no error, so callers must look at the status.
  for (int32_t handle : {0, 1, -1, 999999}) {
    const Created c = CreateTicket(handle);
    EXPECT_EQ(c.id, DbValue(std::string())) << handle;
    EXPECT_EQ(c.status, DbValue(int64_t{101}));
  }
  RecordSet all = ProblemList(handle_, "");
  int count = 0;
  for (; !all.Eof(); all.MoveNext()) ++count;
  // Just the seeded tickets remain.
  EXPECT_EQ(count, 2);
}

// An empty text means "leave as it is", so the user, system and description given at creation
// survive. The severity is a number without an empty form and is written as given.
TEST_F(SandboxTicketTest, UpdateChangesTheGivenFieldsAndKeepsEmptyOnes) {
  const std::string id = NewTicket();
  Fields change;
  change.user = "";
  change.system = "";
  change.component = "LOADBALANCER";
  change.severity = 1;
  change.description = "";
  EXPECT_EQ(ChangeTicket(handle_, id, change), 0);
  RecordSet rs = Find(id);
  EXPECT_EQ(Column(rs, "User"), DbValue(std::string("demo")));
  EXPECT_EQ(Column(rs, "System"), DbValue(std::string("WEBSHOP")));
  EXPECT_EQ(Column(rs, "Component"), DbValue(std::string("LOADBALANCER")));
  EXPECT_EQ(Column(rs, "Severity"), DbValue(int64_t{1}));
  EXPECT_EQ(Column(rs, "Description"), DbValue(std::string("Checkout page returns error 500")));
  EXPECT_TRUE(std::holds_alternative<DateTime>(Column(rs, "DateUpdated")));
}

// ChangeTicket updates a ticket when no solution is passed and closes it when one is. Once closed,
// both ways answer 103, and the stored solution stays.
TEST_F(SandboxTicketTest, CloseStoresTheSolutionAndEndsChanges) {
  const std::string id = NewTicket();
  EXPECT_EQ(ChangeTicket(handle_, id, {}, "Restarted the application pool"), 0);
  RecordSet rs = Find(id);
  EXPECT_EQ(Column(rs, "Status"), DbValue(std::string("Closed")));
  EXPECT_EQ(Column(rs, "Solution"), DbValue(std::string("Restarted the application pool")));
  EXPECT_TRUE(std::holds_alternative<DateTime>(Column(rs, "DateClosed")));

  EXPECT_EQ(ChangeTicket(handle_, id, {}), 103);            // update of a closed ticket
  EXPECT_EQ(ChangeTicket(handle_, id, {}, "again"), 103);   // second close
  EXPECT_EQ(ChangeTicket(handle_, "PRB0000002", {}), 103);  // seeded closed ticket
}

TEST_F(SandboxTicketTest, ChangesAnswerNonZeroCodesForUnknownTicketsAndDeadSessions) {
  const std::string id = NewTicket();
  struct Case {
    int32_t handle;
    std::string id;
    int32_t status;
  };
  // 102 stands for a ticket that is not found, an empty id included, and 101 for a session that is
  // not live. Each case goes through both update and close, which must agree.
  const Case cases[] = {
      {handle_, "PRB9999999", 102},
      {handle_, "", 102},
      {0, id, 101},
      {-1, id, 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeTicket(c.handle, c.id, {}), c.status) << c.handle << " " << c.id;
    EXPECT_EQ(ChangeTicket(c.handle, c.id, {}, "fixed"), c.status) << c.handle << " " << c.id;
  }
  // The same handle and ticket were valid until now, so the 101 below can come only from the ended
  // session.
  LogOut(handle_);
  EXPECT_EQ(ChangeTicket(handle_, id, {}), 101);
  EXPECT_EQ(ChangeTicket(handle_, id, {}, "fixed"), 101);
}

TEST_F(SandboxTicketTest, ProblemIdsCompareWithoutLetterCase) {
  const std::string id = NewTicket();
  EXPECT_EQ(ChangeTicket(handle_, "prb0000003", {}), 0);
  // Confirms that the lower-case literal above named the ticket just created and no other.
  EXPECT_EQ(id, "PRB0000003");
}

TEST_F(SandboxTicketTest, ValuesReachTheDeskAsDataNeverAsSql) {
  Fields f;
  // Pasted into a statement, the quote would end the text and the rest would run as SQL. Bound as
  // values, both texts must come back unchanged, and the first must also work as a search value.
  f.system = "x'); DROP TABLE tickets; --";
  f.description = "\"; DELETE FROM sessions; '";
  const std::string id = NewTicket(f);
  RecordSet rs = Find(id);
  EXPECT_EQ(Column(rs, "System"), DbValue(f.system));
  EXPECT_EQ(Column(rs, "Description"), DbValue(f.description));
  RecordSet by_system = ProblemList(handle_, "", f.system);
  EXPECT_FALSE(by_system.Eof());
  // Logging in writes to the sessions table, so this fails if that table was damaged.
  EXPECT_GT(LogIn().handle, handle_);  // sessions intact
}

// A value longer than its column, or a severity outside smallint, fails as
// SQL Server fails it, and nothing is stored.
TEST_F(SandboxTicketTest, ValuesThatDoNotFitTheirColumnsFail) {
  struct Case {
    const char* what;
    Fields fields;
    int32_t native;
    const char* sql_state;
  };
  Fields long_code, long_system, long_type, big_severity, small_severity, long_description;
  long_code.problem_code = std::string(21, 'C');
  long_system.system = std::string(51, 'S');
  long_type.problem_type = std::string(31, 'T');
  // A smallint holds -32768 to 32767: 40000 lies above that range and -32769 is one below it.
  // These give error 8115, while texts that are too long give 8152.
  big_severity.severity = 40000;
  small_severity.severity = -32769;
  const Case cases[] = {
      {"problem code", long_code, 8152, "22001"},
      {"system", long_system, 8152, "22001"},
      {"problem type", long_type, 8152, "22001"},
      {"severity 40000", big_severity, 8115, "22003"},
      {"severity -32769", small_severity, 8115, "22003"},
  };
  const std::string id = NewTicket();
  for (const Case& c : cases) {
    // The same values go to create (0), update (1) and close (2), so all three must enforce the
    // same limits.
    for (int procedure = 0; procedure < 3; ++procedure) {
      try {
        if (procedure == 0) CreateTicket(handle_, c.fields);
        if (procedure == 1) ChangeTicket(handle_, id, c.fields);
        if (procedure == 2) ChangeTicket(handle_, id, c.fields, "done");
        ADD_FAILURE() << c.what << " accepted by procedure " << procedure;
      } catch (const RunError&) {
      }
      ASSERT_EQ(Db().Errors().size(), 1u);
      const DbError& e = Db().Errors()[0];
      EXPECT_EQ(e.native_error, c.native) << c.what;
      EXPECT_EQ(e.sql_state, c.sql_state) << c.what;
      EXPECT_EQ(e.number, HresultFor(c.sql_state, c.native, true));
    }
  }
  // Still the error list of the last call in the loop, the close with severity -32769.
  EXPECT_EQ(Db().Errors()[0].description,
            "Arithmetic overflow error converting expression to data type smallint.");
  RecordSet rs = Find(id);
  EXPECT_EQ(Column(rs, "Status"), DbValue(std::string("Open")));  // the close never happened
  EXPECT_EQ(Column(rs, "Severity"), DbValue(int64_t{3}));
  // The ticket made before the loop took number 3, so the five refused creations used up no
  // number.
  EXPECT_EQ(NewTicket(), "PRB0000004");  // the failed creates stored nothing
}

TEST_F(SandboxTicketTest, SolutionLongerThanItsColumnFails) {
  const std::string id = NewTicket();
  Fields f;
  // Parameters carry no names, so the order of these calls is what assigns them: the solution
  // comes after the ticket's fields and just before the status output.
  StoredProcedureCall call(Db(), "_ZEMCloseRequest");
  call.AddTextInput(4, "0001");
  call.AddIntegerInput(1);
  call.AddIntegerInput(handle_);
  call.AddTextInput(20, id);
  AddFields(call, f);
  call.AddTextInput(101, std::string(101, 's'));  // declared wider than the procedure's 100
  call.AddIntegerOutput();
  EXPECT_THROW(call.Execute(), RunError);
  EXPECT_EQ(Db().Errors()[0].native_error, 8152);
  // The refusal must come before the ticket changes; a closed ticket without its solution could
  // not be changed any more.
  EXPECT_EQ(Column(Find(id), "Status"), DbValue(std::string("Open")));
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
