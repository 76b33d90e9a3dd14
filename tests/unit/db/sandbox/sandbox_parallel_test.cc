// Many connections at once, each creating a ticket: none fails, none is lost.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "db/sandbox/sandbox_desk_fixture.h"

namespace kestrel::db::sandbox::testing {
namespace {

using SandboxParallelTest = SandboxDeskTest;

TEST_F(SandboxParallelTest, FiftyConnectionsAtOnceCreateFiftyDistinctTickets) {
  constexpr int kRuns = 50;
  std::vector<std::string> ids(kRuns);
  std::vector<std::string> failures(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.emplace_back([this, i, &ids, &failures] {
      // One whole run: open, log in, create, log out, each on its own connection.
      try {
        auto db = NewConnection();
        db->Open(LoginString());
        const Session s = LogIn(*db, "demo", kUserPassword);
        Fields f;
        f.description = "parallel run " + std::to_string(i);
        const Created c = CreateTicket(*db, s.handle, f);
        ids[static_cast<size_t>(i)] = std::get<std::string>(c.id);
        StoredProcedureCall logout(*db, "_ZEMConnect");
        logout.AddTextInput(4, "0001");
        logout.AddIntegerInput(1);
        logout.AddIntegerInput(s.handle);
        logout.Execute();
      } catch (const std::exception& e) {
        failures[static_cast<size_t>(i)] = e.what();
      }
    });
  }
  for (auto& run : runs) run.join();

  std::set<std::string> distinct;
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(failures[static_cast<size_t>(i)], "") << "run " << i;
    EXPECT_FALSE(ids[static_cast<size_t>(i)].empty()) << "run " << i;
    distinct.insert(ids[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kRuns));

  int stored = 0;
  for (RecordSet rs = ProblemList(AutoConnect().handle, ""); !rs.Eof(); rs.MoveNext()) ++stored;
  EXPECT_EQ(stored, kRuns + 2);  // and the two seeded tickets
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
