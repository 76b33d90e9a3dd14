// _ZEMConnect (log-in and log-out) and _ZEMAutoConnect.
#include <gtest/gtest.h>

#include <set>

#include "db/sandbox/sessions.h"
#include "sandbox/sandbox_desk_fixture.h"

namespace kestrel::db::sandbox::testing {
namespace {

using SandboxSessionTest = SandboxDeskTest;

// Log-ins by one user must get different handles as well, which is why "demo" appears twice: the
// set's insert reports false for a handle already in it.
TEST_F(SandboxSessionTest, LogInGivesNewLiveHandlesAboveOne) {
  std::set<int32_t> handles;
  for (const char* user : {"demo", "jsmith", "OPSBOT", "demo"}) {
    const Session s = LogIn(user, kUserPassword);
    EXPECT_GT(s.handle, 1) << user;
    EXPECT_EQ(s.code, 0);
    EXPECT_TRUE(handles.insert(s.handle).second) << "handle reused: " << s.handle;
  }
}

// A refusal shows in both fields: the handle is -1 and the code is neither 0, which a successful
// log-in gives, nor 32, which the tests here expect while the application server is down.
TEST_F(SandboxSessionTest, WrongUserOrPasswordGivesNoSessionWithANon32Code) {
  struct Case {
    const char* user;
    const char* password;
  };
  const Case cases[] = {{"demo", "wrong"},    {"demo", ""},   {"nobody", kUserPassword},
                        {"", kUserPassword}, {"demo", "User-secret"}};
  for (const Case& c : cases) {
    const Session s = LogIn(c.user, c.password);
    EXPECT_EQ(s.handle, -1) << c.user << "/" << c.password;
    EXPECT_NE(s.code, 32);
    EXPECT_NE(s.code, 0);
  }
  // A refused log-in comes back as an answer of the procedure, so it must leave nothing in the
  // connection's error collection.
  EXPECT_TRUE(Db().Errors().empty());
}

TEST_F(SandboxSessionTest, ApplicationServerDownRefusesEverySessionWith32) {
  SetApplicationServerDown(*OpenDesk(), true);
  const Session login = LogIn();
  EXPECT_EQ(login.handle, -1);
  EXPECT_EQ(login.code, 32);
  const Session automatic = AutoConnect();
  EXPECT_EQ(automatic.handle, -1);
  EXPECT_EQ(automatic.code, 32);

  // The refusal lasts only as long as the setting: with the server up again, a log-in must
  // succeed.
  SetApplicationServerDown(*OpenDesk(), false);
  EXPECT_GT(LogIn().handle, 1);
}

TEST_F(SandboxSessionTest, LogOutEndsTheSessionAndItsHandleIsNeverGivenAgain) {
  const Session s = LogIn();
  // The ten-character id proves that the handle worked before the log-out; without that, the
  // failed creation below would show nothing, hence ASSERT.
  ASSERT_EQ(std::get<std::string>(CreateTicket(s.handle).id).size(), 10u);
  LogOut(s.handle);
  const Created after = CreateTicket(s.handle);
  EXPECT_EQ(after.id, DbValue(std::string()));
  EXPECT_NE(after.status, DbValue(int64_t{0}));
  const Session next = LogIn();
  // Greater, not merely different, so the ended handle cannot come back as the next one.
  EXPECT_GT(next.handle, s.handle);
  LogOut(next.handle);
  LogOut(next.handle);  // a second log-out of the same handle is harmless
  LogOut(123456);       // as is one of a handle never given
  EXPECT_TRUE(Db().Errors().empty());
}

TEST_F(SandboxSessionTest, AutoConnectOpensASessionWithoutAUser) {
  const Session s = AutoConnect("0002", 100);
  EXPECT_GT(s.handle, 1);
  EXPECT_EQ(s.code, 0);
  EXPECT_NE(LogIn().handle, s.handle);
  RecordSet tickets = ProblemList(s.handle, "PRB0000001");
  EXPECT_FALSE(tickets.Eof());  // the handle is live
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
