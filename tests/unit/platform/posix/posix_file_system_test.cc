// What the POSIX file system does beyond the contract that every file system
// keeps (file_system_contract_test.cc): the staged file's name and mode, the
// clean-up of ended runs' staged files, the log's lock, the file-size limit.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "common/scoped_temp_dir.h"
#include "platform/run_error.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScopedTempDir;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
    return dir_ + name;
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int32_t NumberOfFailure(const std::function<void()>& body) {
    try {
      body();
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  }

  PosixFileSystem files_;
  ScopedTempDir scoped_{"kestrel-files-"};
  const std::string dir_ = scoped_.path().string() + "/";
};

// A pid that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Hidden, short, and open to its owner only until it is handed over; then
// it reads as any new file of the process.
TEST_F(PosixFileSystemTest, StagedFileHasAShortHiddenNameUntilCommitted) {
  // The longest name the file system takes: the staged name must not grow with it.
  const std::string name = std::string(251, 'n') + ".out";
  std::unique_ptr<StagedFile> file = files_.CreateStaged(dir_ + name);
  file->Append("A|1|1|1\r\n");
  const std::set<std::string> staged = Names();
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_TRUE(std::regex_match(*staged.begin(),
                               std::regex("\\.kb\\." + std::to_string(getpid()) + "\\.0\\.tmp")))
      << *staged.begin();
  struct stat info;
  ASSERT_EQ(stat((dir_ + *staged.begin()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  file->Append("B|1|1|2\r\n");
  file->Commit();
  EXPECT_THAT(Names(), ElementsAre(name));
  EXPECT_EQ(Content(dir_ + name), "A|1|1|1\r\nB|1|1|2\r\n");
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(stat((dir_ + name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u & ~mask);
}

// Runs killed before their hand-over leave staged files: the next staged
// file in the directory removes those whose writer is gone, and only those.
TEST_F(PosixFileSystemTest, StagedFilesOfEndedRunsAreRemoved) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  const std::string removed[] = {".kb." + ended + ".0.tmp", ".kb." + ended + ".7.tmp",
                                 ".kb." + running + ".3.tmp" /* made a day old below */};
  const std::string kept[] = {".kb." + running + ".0.tmp",  // its writer runs
                              ".kb." + ended + ".1.tmp",    // locked: still held
                              ".kb." + ended + ".tmp",      // not a staged file's name
                              ".kb.x.0.tmp",
                              "kb." + ended + ".0.tmp",
                              ".kb." + ended + ".0.tmpx",
                              "r.out"};
  for (const std::string& name : removed) Write(name, "partial");
  for (const std::string& name : kept) Write(name, "partial");
  const struct timeval two_days_ago[2] = {{time(nullptr) - 2 * 86400, 0},
                                          {time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(utimes((dir_ + removed[2]).c_str(), two_days_ago), 0);
  const int holder = open((dir_ + kept[1]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  mkdir((dir_ + ".kb." + ended + ".2.tmp").c_str(), 0700);  // not a file

  std::unique_ptr<StagedFile> file = files_.CreateStaged(dir_ + "r.out");
  close(holder);
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert(".kb." + ended + ".2.tmp");
  expected.insert(".kb." + std::to_string(getpid()) + ".0.tmp");
  EXPECT_EQ(Names(), expected);
}

// A FIFO or a device is never opened for reading, even behind a link; a link
// to a regular file is.
TEST_F(PosixFileSystemTest, OnlyARegularFileIsOpenedForReading) {
  Write("r.in", "A|1|1|a\r\n");
  ASSERT_EQ(mkfifo((dir_ + "fifo.in").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir_ + "zero.in").c_str()), 0);
  ASSERT_EQ(symlink("r.in", (dir_ + "link.in").c_str()), 0);
  for (const char* name : {"fifo.in", "zero.in"}) {
    EXPECT_EQ(files_.OpenForReading(dir_ + name), nullptr) << name;
  }
  EXPECT_NE(files_.OpenForReading(dir_ + "link.in"), nullptr);  // a link to a regular file
}

// A lock held past the bounded wait is a locked file (70); one released
// during the wait is waited for.
TEST_F(PosixFileSystemTest, AppendWaitsABoundedTimeForTheLock) {
  const std::string log = Write("Kestrelbatch.log", "");
  const int holder = open(log.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(NumberOfFailure([&] { files_.Append(log, "lost\r\n"); }), kPermissionDenied);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flock(holder, LOCK_UN);
  });
  EXPECT_EQ(NumberOfFailure([&] { files_.Append(log, "kept\r\n"); }), 0);
  release.join();
  close(holder);
  EXPECT_EQ(Content(log), "kept\r\n");
}

// The failure number of `body` run in a child process under a file-size
// limit of 4096 bytes, set up as the program's start-up does.
int32_t NumberUnderFileSizeLimit(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    StartPosixProcess();
    const struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      body();
    } catch (const RunError& error) {
      _exit(error.number());
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Under a file-size limit a write fails like a full disk rather than killing
// the process: the staged file goes, and a log line is taken back whole.
TEST_F(PosixFileSystemTest, FileSizeLimitIsDiskFullAndLeavesNoPiece) {
  EXPECT_EQ(NumberUnderFileSizeLimit([&] {
              std::unique_ptr<StagedFile> file = files_.CreateStaged(dir_ + "r.out");
              file->Append(std::string(8192, 'x'));
            }),
            kDiskFull);
  EXPECT_THAT(Names(), IsEmpty());

  const std::string log = Write("Kestrelbatch.log", std::string(4000, 'l'));
  EXPECT_EQ(NumberUnderFileSizeLimit([&] { files_.Append(log, std::string(200, 'x')); }),
            kDiskFull);
  EXPECT_EQ(Content(log), std::string(4000, 'l'));
}

}  // namespace
}  // namespace kestrel
