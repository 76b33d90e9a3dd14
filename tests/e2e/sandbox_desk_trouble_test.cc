// A desk that is there but cannot be used now (held by another process, on a
// full disk, in a folder this account may not write or reach, no file handles
// left) is answered and checked as such, never as "not a sandbox desk".
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "db/sandbox/desk_file.h"
#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kNobody[] = "65534";

// What must never be said of a desk that is there.
auto NotCalledNoDesk() {
  return AllOf(Not(HasSubstr("not a sandbox desk")), Not(HasSubstr("Cannot open database")),
               Not(HasSubstr("point \"Server\"")), Not(HasSubstr("create it with")));
}

class DeskTroubleTest : public SandboxInstallTest {
 protected:
  void SetUp() override {
    if (TestingWindowsBuild()) {
      GTEST_SKIP() << "the desk is held, filled and refused through this system's own means";
    }
    SandboxInstallTest::SetUp();
    install.WriteRequest("req42", EnumRequest());
  }

  // The response's second line, the error message.
  std::string ErrorMessage() {
    const std::vector<std::string> lines = SplitCrLf(install.Response("req42"));
    return lines.size() > 1 ? lines[1] : install.Response("req42");
  }

  // Moves the desk to `folder` (made here) and points the settings at it.
  std::string MoveDeskTo(const std::string& folder) {
    fs::create_directories(folder);
    const std::string desk = folder + "/desk.sqlite";
    fs::copy_file(install.DeskPath(), desk);
    fs::remove(install.DeskPath());
    install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                          "sandbox:" + desk);
    return desk;
  }

  ProcessResult RunAs(const std::vector<std::string>& args, const std::string& user) {
    std::vector<std::string> argv = {install.bin() + "/" + BatchProgramFileName()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, install.environment, user);
  }
};

TEST_F(DeskTroubleTest, ABusyDeskAnswersATimeoutWithinTheRunsWait) {
  // Another process's exclusive hold: nobody else may even read the desk.
  auto holder = db::sandbox::DeskFile::OpenExisting(install.DeskPath());
  holder->Run("PRAGMA locking_mode = EXCLUSIVE");
  holder->Run("BEGIN EXCLUSIVE");
  holder->Run("UPDATE desk_settings SET value = value WHERE name = 'schema_version'");

  auto check = std::async(std::launch::async, [this] { return install.Run({"--check"}); });
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  const ProcessResult checked = check.get();

  EXPECT_EQ(install.Response("req42"),
            CrLfText({"REQUEST_RETURN_CODE|1|1|-2147217871",
                      "REQUEST_ERROR_MSG|1|1|Login timeout expired",
                      "REQUEST_ERROR_SOURCE|1|1|KestrelbatchConnectToDatabase"}));
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_THAT(checked.output, AllOf(HasSubstr("[HYT00]"), HasSubstr(" is busy: another process"),
                                    NotCalledNoDesk()));

  // Let go, and the same desk answers.
  holder.reset();
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  EXPECT_THAT(install.Response("req42"), HasSubstr("REQUEST_RETURN_CODE|1|1|0\r\n"));
}

TEST_F(DeskTroubleTest, AFullDiskIsToldAsAFullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string folder = install.root() + "/small";
  fs::create_directories(folder);
  if (std::system(("mount -t tmpfs -o size=256k tmpfs " + folder).c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs mount here";
  }
  const std::string desk = MoveDeskTo(folder);
  {
    // Fill what is left; the desk's -shm file then cannot be made.
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  install.RunRequest("req42");
  const ProcessResult checked = install.Run({"--check"});
  const std::string message = ErrorMessage();
  fs::remove(folder + "/filler");
  install.RunRequest("req42");
  const std::string after = install.Response("req42");
  std::system(("umount " + folder).c_str());

  EXPECT_THAT(message, AllOf(HasSubstr("REQUEST_ERROR_MSG|1|1|General error: the disk holding the "
                                       "desk " +
                                       desk + " is full"),
                             NotCalledNoDesk()));
  EXPECT_THAT(checked.output, AllOf(HasSubstr(" is full"), NotCalledNoDesk()));
  EXPECT_THAT(after, HasSubstr("REQUEST_RETURN_CODE|1|1|0\r\n")) << "room again, the desk answers";
}

TEST_F(DeskTroubleTest, AnotherAccountIsToldWhatItMayNotDo) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another account needs root";
  const std::string folder = install.root() + "/desks";
  const std::string desk = MoveDeskTo(folder);
  // The installation is the other account's; the desk's folder is not.
  for (const auto& entry : fs::recursive_directory_iterator(install.root())) {
    ::chown(entry.path().c_str(), 65534, 65534);
  }
  ::chown(install.root().c_str(), 65534, 65534);
  ::chown(folder.c_str(), 0, 0);
  struct Case {
    const char* what;
    fs::perms folder_mode;
    bool desk_is_theirs;
    std::string answer;  // in the run's error message
    std::string check;   // in --check's output
  };
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
  const Case cases[] = {
      {"a folder it may not write (no -wal, no -shm)", open, true, "may not be written",
       "may not be written"},
      {"a folder it may not reach", fs::perms::owner_all, true, "permission denied",
       "cannot be reached"},
      {"a desk it may not open", open, false, "permission denied",
       "is not a file this user can read and write"},
  };
  for (const Case& c : cases) {
    fs::permissions(folder, c.folder_mode);
    ::chown(desk.c_str(), c.desk_is_theirs ? 65534 : 0, c.desk_is_theirs ? 65534 : 0);
    EXPECT_EQ(RunAs({"req42", install.requests()}, kNobody).exit_code, 0) << c.what;
    const ProcessResult checked = RunAs({"--check"}, kNobody);
    EXPECT_THAT(ErrorMessage(), AllOf(HasSubstr("REQUEST_ERROR_MSG|1|1|General error: "),
                                      HasSubstr(c.answer), NotCalledNoDesk()))
        << c.what;
    EXPECT_THAT(checked.output, AllOf(HasSubstr(c.check), NotCalledNoDesk())) << c.what;
  }
}

// SQLite is loaded when a desk is first opened: on a machine where its
// library cannot be loaded (here an empty file bound over it, in a mount
// namespace of the run's own) the run answers why, and --check says so.
TEST_F(DeskTroubleTest, NoSqliteLibraryIsToldAsSuch) {
  if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "hiding the library needs root and unshare(1)";
  }
  const std::string hide_sqlite =
      "lib=$(ldconfig -p | awk '/libsqlite3\\.so\\.0 /{print $NF; exit}') && [ -n \"$lib\" ] && "
      "mount --bind /dev/null \"$lib\" && exec \"$@\"";
  const auto run_without_sqlite = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        "/usr/bin/unshare", "-m",      "--propagation",
        "private",          "/bin/sh", "-c",
        hide_sqlite,        "sh",      install.bin() + "/" + BatchProgramFileName()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, install.environment);
  };
  const ProcessResult run = run_without_sqlite({"req42", install.requests()});
  if (run.output.find("error while loading shared libraries") != std::string::npos) {
    GTEST_SKIP() << "this build links SQLite itself";
  }
  ASSERT_TRUE(install.ResponseExists("req42")) << "no mount namespace here? " << run.output;
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(ErrorMessage(), AllOf(HasSubstr("REQUEST_ERROR_MSG|1|1|"),
                                    HasSubstr("libsqlite3.so.0"), NotCalledNoDesk()));
  const ProcessResult checked = run_without_sqlite({"--check"});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_THAT(checked.output, AllOf(HasSubstr("libsqlite3.so.0"), NotCalledNoDesk()));
}

TEST_F(DeskTroubleTest, NoFileHandlesLeftIsToldAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own under a tiny limit";
#endif
  // Lower the limit step by step: where the desk is the first thing that
  // cannot be opened, the answer names the handles, never a missing desk.
  bool desk_told = false;
  for (int limit = 4; limit <= 16 && !desk_told; ++limit) {
    fs::remove(install.requests() + "/req42.out");
    RunProcess(
        {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" req42 \"$1\"",
         install.bin() + "/" + BatchProgramFileName(), install.requests()},
        install.environment);
    if (!install.ResponseExists("req42")) continue;
    const std::string message = ErrorMessage();
    EXPECT_THAT(message, NotCalledNoDesk()) << "limit " << limit;
    desk_told = message.find("out of file handles") != std::string::npos;
  }
  EXPECT_TRUE(desk_told) << "no limit made the desk the first file that could not be opened";
}

}  // namespace
}  // namespace kestrel::e2e
