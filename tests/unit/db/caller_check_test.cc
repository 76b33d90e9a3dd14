// The caller's own check of a call's inputs answers alike over the scripted
// fake and the sandbox desk (and over ODBC: tests/integration).
#include <gtest/gtest.h>

#include <memory>

#include "common/caller_check_cases.h"
#include "db/connection.h"
#include "db/sandbox/sandbox_desk_fixture.h"
#include "support/scripted_database.h"

namespace kestrel::testing {
namespace {

TEST(CallerCheckTest, ScriptedFakeAnswersEveryCase) {
  ScriptedDatabase database;
  db::Connection connection(database.Opener());
  connection.Open(db::ConnectionString{});
  // The count is passed as a function, so it is read afresh whenever it is asked for.
  caller_check::RunCases(connection,
                         [&] { return database.CallsOf(caller_check::kProcedure).size(); });
}

// Counts the calls that reach the desk.
class CountingBackend : public db::Backend {
 public:
  CountingBackend(std::unique_ptr<db::Backend> inner, size_t& calls)
      : inner_(std::move(inner)), calls_(calls) {}
  std::unique_ptr<db::Results> Execute(const std::string& procedure,
                                       std::vector<db::Parameter>& parameters) override {
    // Counted before the call is passed on, so one that throws in the desk is counted as well.
    ++calls_;
    return inner_->Execute(procedure, parameters);
  }

 private:
  std::unique_ptr<db::Backend> inner_;
  // Refers to the test's own counter, because the opener gives the backend away and the test keeps
  // no handle on it.
  size_t& calls_;
};

using CallerCheckOnSandboxTest = db::sandbox::testing::SandboxDeskTest;

TEST_F(CallerCheckOnSandboxTest, SandboxDeskAnswersEveryCase) {
  // Declared before the connection, so that it is destroyed after it: the backend and the opener
  // refer to these locals.
  size_t calls = 0;
  const InstallationPaths installation = Installation();
  db::Connection connection([&](const db::ConnectionString& cs) -> std::unique_ptr<db::Backend> {
    // The given string is const, so the server is replaced in a copy, which keeps the other
    // fields.
    db::ConnectionString desk = cs;
    desk.server = "desk.sqlite";
    return std::make_unique<CountingBackend>(db::sandbox::OpenSandboxBackend(desk, installation),
                                             calls);
  });
  connection.Open(LoginString());
  caller_check::RunCases(connection, [&] { return calls; });
}

}  // namespace
}  // namespace kestrel::testing
