// _ZEMConnect (log-in and log-out) and _ZEMAutoConnect.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "db/sandbox/sandbox_desk_fixture.h"
#include "db/sandbox/sessions.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox::testing {
namespace {

using SandboxSessionTest = SandboxDeskTest;

TEST_F(SandboxSessionTest, LogInGivesNewLiveHandlesAboveOne) {
  std::set<int32_t> handles;
  for (const char* user : {"demo", "jsmith", "OPSBOT", "demo"}) {
    const Session s = LogIn(user, kUserPassword);
    EXPECT_GT(s.handle, 1) << user;
    EXPECT_EQ(s.code, 0);
    EXPECT_TRUE(handles.insert(s.handle).second) << "handle reused: " << s.handle;
  }
}

TEST_F(SandboxSessionTest, WrongUserOrPasswordGivesNoSessionWithANon32Code) {
  struct Case {
    const char* user;
    const char* password;
  };
  const Case cases[] = {{"demo", "wrong"},
                        {"demo", ""},
                        {"nobody", kUserPassword},
                        {"", kUserPassword},
                        {"demo", "User-secret"}};
  for (const Case& c : cases) {
    const Session s = LogIn(c.user, c.password);
    EXPECT_EQ(s.handle, -1) << c.user << "/" << c.password;
    EXPECT_NE(s.code, 32);
    EXPECT_NE(s.code, 0);
  }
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

  SetApplicationServerDown(*OpenDesk(), false);
  EXPECT_GT(LogIn().handle, 1);
}

TEST_F(SandboxSessionTest, LogOutEndsTheSessionAndItsHandleIsNeverGivenAgain) {
  const Session s = LogIn();
  ASSERT_EQ(std::get<std::string>(CreateTicket(s.handle).id).size(), 10u);
  LogOut(s.handle);
  const Created after = CreateTicket(s.handle);
  EXPECT_EQ(after.id, DbValue(std::string()));
  EXPECT_NE(after.status, DbValue(int64_t{0}));
  const Session next = LogIn();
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

// A run killed while it held a session never logs out; the desk ends such a
// session once it is older than any run lives, when the next one opens.
TEST_F(SandboxSessionTest, SessionsOfKilledRunsExpireWhenTheNextOneOpens) {
  const Session recent = LogIn();
  const Session abandoned = LogIn();
  const Session closed = LogIn();
  LogOut(closed.handle);
  {
    auto desk = OpenDesk();
    auto open_earlier = [&](int32_t handle, std::string_view shift) {
      Statement age(*desk,
                    "UPDATE sessions SET opened_at = strftime('%Y-%m-%d %H:%M:%S', 'now', "
                    "'localtime', ?2) WHERE handle = ?1");
      age.Bind(1, int64_t{handle}).Bind(2, shift).Run();
    };
    open_earlier(recent.handle, "-2 hours");
    open_earlier(abandoned.handle, "-4 hours");
    EXPECT_TRUE(IsLiveSession(*desk, abandoned.handle));
  }

  const Session next = AutoConnect();
  ASSERT_GT(next.handle, closed.handle);
  auto desk = OpenDesk();
  EXPECT_TRUE(IsLiveSession(*desk, recent.handle));
  EXPECT_FALSE(IsLiveSession(*desk, abandoned.handle));
  EXPECT_TRUE(IsLiveSession(*desk, next.handle));
  // The expired one is told apart from those logged out.
  Statement states(*desk, "SELECT handle, " DESK_SESSION_STATE " FROM sessions ORDER BY handle");
  std::map<int64_t, std::string> state_of;
  while (states.Step()) state_of[states.Integer(0)] = states.Text(1);
  EXPECT_EQ(state_of[recent.handle], "live");
  EXPECT_EQ(state_of[abandoned.handle], "expired");
  EXPECT_EQ(state_of[closed.handle], "ended");
  // Its run, were it still alive, could no longer use it.
  EXPECT_NE(CreateTicket(abandoned.handle).status, DbValue(int64_t{0}));
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
