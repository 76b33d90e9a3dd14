// What the POSIX file system does beyond the contract that every file system
// keeps (file_system_contract_test.cc): the staged file's name and mode, the
// clean-up of ended runs' staged files, the log's lock, the file-size limit.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "common/scoped_temp_dir.h"
#include "platform/run_error.h"
#include "support/failure_number.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::NumberOfFailure;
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
  EXPECT_TRUE(std::regex_match(
      *staged.begin(), std::regex("\\.kb\\." + std::to_string(getpid()) + "\\.[0-9a-f]{16}\\.tmp")))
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
  std::set<std::string> names = Names();
  // The new staged file, besides what was there.
  const std::regex own("\\.kb\\." + std::to_string(getpid()) + "\\.[0-9a-f]{16}\\.tmp");
  EXPECT_EQ(
      std::erase_if(names, [&](const std::string& name) { return std::regex_match(name, own); }),
      1u);
  EXPECT_EQ(names, expected);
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

// A lock held past what the patience has left is given up: that append and
// every later one through the same patience write without it, at once. A
// lock released during the wait is waited for, and the wait is spent.
TEST_F(PosixFileSystemTest, HeldLockIsWaitedForOnceThenWrittenWithout) {
  const std::string log = Write("Kestrelbatch.log", "");
  const int holder = open(log.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  LockPatience held(std::chrono::milliseconds(100));
  files_.Append(log, "first\r\n", held);
  EXPECT_TRUE(held.given_up());
  files_.Append(log, "second\r\n", held);
  EXPECT_EQ(Content(log), "first\r\nsecond\r\n");

  LockPatience released(std::chrono::seconds(60));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    flock(holder, LOCK_UN);
  });
  files_.Append(log, "third\r\n", released);
  release.join();
  close(holder);
  EXPECT_FALSE(released.given_up());
  EXPECT_LT(released.left(), std::chrono::seconds(60));
  EXPECT_EQ(Content(log), "first\r\nsecond\r\nthird\r\n");
}

// The log is created readable by its owner and group only, whatever the
// umask lets through.
TEST_F(PosixFileSystemTest, AppendCreatesTheFileForOwnerAndGroupOnly) {
  const mode_t old_mask = umask(0);
  LockPatience patience;
  files_.Append(dir_ + "Kestrelbatch.log", "x\r\n", patience);
  umask(old_mask);
  struct stat info;
  ASSERT_EQ(stat((dir_ + "Kestrelbatch.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A FIFO (with or without a reader), a socket, a device or a directory at
// the path is never opened to be written or waited on: 75 at once, and
// nothing is written to it.
TEST_F(PosixFileSystemTest, AppendToWhatIsNotARegularFileIsAPathAccessError) {
  ASSERT_EQ(mkfifo((dir_ + "fifo.log").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ + "read.log").c_str(), 0600), 0);
  const int reader = open((dir_ + "read.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir_ + "socket.log";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_ + "null.log").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ + "dir.log").c_str(), 0700), 0);
  for (const char* name : {"fifo.log", "read.log", "socket.log", "null.log", "dir.log"}) {
    LockPatience patience;
    try {
      files_.Append(dir_ + name, "x\r\n", patience);
      ADD_FAILURE() << name << " was written";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kPathFileAccessError) << name;
      EXPECT_THAT(error.context(), ::testing::HasSubstr("not a regular file")) << name;
    }
    const std::optional<AppendFault> fault = files_.InspectAppend(dir_ + name);
    ASSERT_TRUE(fault.has_value()) << name;
    EXPECT_EQ(fault->error.number(), kPathFileAccessError) << name;
  }
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // nothing reached the reader
  close(reader);
  close(sock);
}

// Another account may not append to the run account's log: the question
// names the owner; the folder's owner where the log does not exist yet.
TEST_F(PosixFileSystemTest, InspectAppendNamesTheOwnerThatRefuses) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const std::string log = Write("Kestrelbatch.log", "");
  ASSERT_EQ(chmod(log.c_str(), 0640), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    std::string text;
    for (const std::string& path : {log, dir_ + "new.log"}) {
      const std::optional<AppendFault> fault = files_.InspectAppend(path);
      text += fault ? std::to_string(fault->error.number()) + " " + fault->owner + ";" : "none;";
    }
    (void)!write(answer[1], text.data(), text.size());
    _exit(0);
  }
  close(answer[1]);
  char buffer[256];
  const ssize_t n = read(answer[0], buffer, sizeof buffer);
  close(answer[0]);
  waitpid(child, nullptr, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "70 root;70 root;");
}

// A file that records runs takes the settings file's rule: no append, and
// the same refusal from the question asked before, with its fix, where
// another account could steer the lines elsewhere or read and change them.
// Nothing is written or created; a link in a folder only its owner may write
// is still followed.
TEST_F(PosixFileSystemTest, AppendRefusesWhatAnotherAccountCouldSteer) {
  const std::string shared = dir_ + "shared/";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = Write("target", "mine\n");
  struct Case {
    const char* title;
    std::function<std::string()> arrange;  // returns the path appended to
    bool needs_root;
    const char* refusal;  // empty: the append is made
    const char* fix;
  };
  const Case cases[] = {
      {"a link in a folder others may write",
       [&] {
         symlink(target.c_str(), (shared + "link.log").c_str());
         return shared + "link.log";
       },
       false, "a link in a folder others may write", "remove the link"},
      {"a link in a private folder",
       [&] {
         symlink(target.c_str(), (dir_ + "link.log").c_str());
         return dir_ + "link.log";
       },
       false, "", ""},
      {"a file others may write",
       [&] {
         const std::string path = Write("open.log", "");
         chmod(path.c_str(), 0666);
         return path;
       },
       false, "may be written by its group or others (mode 0666)", "chmod go-w "},
      {"a file of another account",
       [&] {
         const std::string path = shared + "theirs.log";
         std::ofstream(path).flush();
         chmod(path.c_str(), 0644);
         (void)!chown(path.c_str(), 65534, 65534);
         return path;
       },
       true, "neither root nor this account", "chown "},
      {"a second name in a folder others may write",
       [&] {
         link(target.c_str(), (shared + "hard.log").c_str());
         return shared + "hard.log";
       },
       false, "has other names", "remove it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.needs_root && geteuid() != 0) continue;
    const std::string path = c.arrange();
    const std::string before = Content(path);
    const std::optional<AppendFault> fault = files_.InspectAppend(path);
    LockPatience patience;
    if (std::string(c.refusal).empty()) {
      EXPECT_FALSE(fault.has_value()) << fault->error.context();
      files_.Append(path, "x\n", patience);
      EXPECT_EQ(Content(path), before + "x\n");
      continue;
    }
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->error.number(), kPermissionDenied);
    EXPECT_THAT(fault->error.context(), ::testing::HasSubstr(c.refusal));
    EXPECT_THAT(fault->fix, ::testing::HasSubstr(c.fix));
    try {
      files_.Append(path, "x\n", patience);
      ADD_FAILURE() << "appended";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kPermissionDenied);
      EXPECT_EQ(error.context(), fault->error.context());
    }
    EXPECT_EQ(Content(path), before);
  }
  EXPECT_EQ(Content(target), "mine\nx\n");  // through the private folder's link only
}

// Root is not the account that runs requests: in a folder that another
// account owns, a run as root neither creates the log (which would then be
// root's and shut that account out) nor appends to that account's file.
TEST_F(PosixFileSystemTest, RootLeavesAnotherAccountsFolderAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  const std::string theirs = dir_ + "theirs/";
  ASSERT_EQ(mkdir(theirs.c_str(), 0750), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  const std::string kept = theirs + "kept.log";
  std::ofstream(kept) << "theirs\n";
  ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0);
  for (const std::string& path : {theirs + "new.log", kept}) {
    SCOPED_TRACE(path);
    const std::optional<AppendFault> fault = files_.InspectAppend(path);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->error.number(), kPermissionDenied);
    EXPECT_THAT(fault->error.context(),
                ::testing::HasSubstr("root is not the account that runs requests"));
    EXPECT_THAT(fault->fix, ::testing::HasSubstr("run requests and --check as "));
    LockPatience patience;
    EXPECT_EQ(NumberOfFailure([&] { files_.Append(path, "x\n", patience); }), kPermissionDenied);
  }
  EXPECT_FALSE(std::filesystem::exists(theirs + "new.log"));
  EXPECT_EQ(Content(kept), "theirs\n");
}

// The failure number of `body` run in a child process under a file-size
// limit of 4096 bytes, set up as the program's start-up does.
int32_t NumberUnderFileSizeLimit(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    StartPosixProcess();
    const struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(NumberOfFailure(body));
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
  EXPECT_EQ(NumberUnderFileSizeLimit([&] {
              LockPatience patience;
              files_.Append(log, std::string(200, 'x'), patience);
            }),
            kDiskFull);
  EXPECT_EQ(Content(log), std::string(4000, 'l'));
}

}  // namespace
}  // namespace kestrel
