// Hostile request paths, files and limits: every run ends, answers where it
// can, and leaves nothing but its response behind.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kUnsupportedAnswer = CrLfText(
    {"REQUEST_RETURN_CODE|1|1|50000",
     "REQUEST_ERROR_MSG|1|1|Request processor called {Kestrelbatch.exe } does NOT support the "
     "REQUEST_DELETE method.",
     "REQUEST_METHOD|1|1|REQUEST_DELETE"});
const std::string kAllValuesMissing =
    CrLfText({"REQUEST_RETURN_CODE|1|1|50001",
              "REQUEST_ERROR_MSG|1|1|The following required input value(s) is missing : "
              "|REQUEST_TYPE|REQUEST_METHOD|REQUEST_OBJECT_CID|REQUEST_OBJECT_ID"});

std::string ErrorLines(int number, const std::string& message, const std::string& routine) {
  return CrLfText({"REQUEST_RETURN_CODE|1|1|" + std::to_string(number),
                   "REQUEST_ERROR_MSG|1|1|" + message,
                   "REQUEST_ERROR_SOURCE|1|1|Kestrelbatch" + routine});
}

std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A pid that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class HostileFilesTest : public SandboxInstallTest {
 protected:
  std::string RequestPath(const std::string& name) const {
    return install.requests() + "/" + name + ".in";
  }
};

// The staged response's name does not grow with the request's: a .out name
// of 255 bytes, the file system's limit, gets its response. One byte more is
// processed but its response cannot be named; two more and the request file
// cannot be either, so it is not found. Nothing is left behind.
TEST_F(HostileFilesTest, LongestNameGetsItsResponse) {
  struct Case {
    size_t name_length;
    bool request_readable;
  };
  for (const Case c : {Case{251, true}, Case{252, true}, Case{253, false}}) {
    SCOPED_TRACE(c.name_length);
    fs::remove_all(install.requests());
    fs::create_directory(install.requests());
    const std::string name(c.name_length, 'r');
    if (c.request_readable) install.WriteRequest(name, UnsupportedRequest());
    EXPECT_EQ(install.RunRequest(name).exit_code, 0);
    std::set<std::string> expected;
    if (c.request_readable) expected.insert(name + ".in");
    if (c.name_length + 4 <= 255) expected.insert(name + ".out");
    EXPECT_EQ(NamesIn(install.requests()), expected);
    if (c.name_length == 251) {
      EXPECT_EQ(install.Response(name), kUnsupportedAnswer);
    }
    if (!c.request_readable) {
      EXPECT_THAT(install.LogMessages(),
                  Contains("ReadInputFile() could not find file. File name := " +
                           NativePath(RequestPath(name))));
    }
  }
}

// Whatever lies at the request path that is not a regular file is answered
// as a missing request, at once: a FIFO is never opened (it would block),
// nor a device (a link to /dev/zero would never end).
TEST_F(HostileFilesTest, RequestPathThatIsNotARegularFileIsNotFound) {
  const std::string fifo = RequestPath("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", RequestPath("zero").c_str()), 0);
  fs::create_directory(RequestPath("directory"));
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = RequestPath("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  for (const char* name : {"fifo", "zero", "directory", "socket"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(install.RunRequest(name).exit_code, 0);
    EXPECT_EQ(install.Response(name), kAllValuesMissing);
    EXPECT_THAT(install.LogMessages(),
                Contains("ReadInputFile() could not find file. File name := " +
                         NativePath(RequestPath(name))));
  }
  close(listening);
}

// A request file past the 64 MiB bound is refused as it is opened (7, out of
// memory), without being read: a sparse 2 GB file costs nothing. The bound
// itself is read.
TEST_F(HostileFilesTest, RequestFileLargerThanTheBoundIsRefusedUnread) {
  struct Case {
    std::string name;
    off_t size;
    std::string answer;
  };
  const off_t kBound = 64 << 20;
  const Case cases[] = {
      {"sparse", off_t{2} << 30,
       ErrorLines(7, "Out of memory", "ReadInputFile") + kAllValuesMissing},
      {"past", kBound + 1, ErrorLines(7, "Out of memory", "ReadInputFile") + kAllValuesMissing},
      {"bound", kBound, kAllValuesMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install.WriteRequest(c.name, UnsupportedRequest());
    ASSERT_EQ(truncate(RequestPath(c.name).c_str(), c.size), 0);
    EXPECT_EQ(install.RunRequest(c.name).exit_code, 0);
    EXPECT_EQ(install.Response(c.name), c.size == kBound ? kUnsupportedAnswer : c.answer);
  }
}

// While another process holds the log's lock, the run waits for it once, a
// short time, then writes every line without it: the run ends well before
// the holder lets go, its response as always and its log whole.
TEST_F(HostileFilesTest, LockedLogCostsTheRunOneShortWait) {
  install.WriteRequest("req42", UnsupportedRequest());
  std::ofstream(install.LogPath()).flush();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(install.LogPath().c_str(), O_RDWR);
    if (TestingWindowsBuild()) {
      // Wine keeps a Windows lock as a POSIX record lock, not a flock.
      struct flock whole_file {};
      whole_file.l_type = F_WRLCK;
      whole_file.l_whence = SEEK_SET;
      fcntl(fd, F_SETLK, &whole_file);
    } else {
      flock(fd, LOCK_EX);
    }
    (void)!write(ready[1], "x", 1);
    sleep(120);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  // The run ended while the lock was still held.
  EXPECT_EQ(waitpid(holder, nullptr, WNOHANG), 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  EXPECT_EQ(install.Response("req42"), kUnsupportedAnswer);
  const std::vector<std::string> logged = install.LogMessages();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front(), "Kestrelbatch.exe started.");
  EXPECT_EQ(logged.back(), "WriteOutputFile() called.");
}

// A FIFO at the log path, with no reader or with one, is never opened to be
// written: every line is answered as a path/file access error, and the run
// ends with its response.
TEST_F(HostileFilesTest, LogThatIsAFifoEndsTheRunWithPathAccessErrors) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a FIFO is the POSIX build's";
  install.WriteRequest("req42", UnsupportedRequest());
  ASSERT_EQ(mkfifo(install.LogPath().c_str(), 0600), 0);
  EXPECT_EQ(install.RunRequest("req42").exit_code, 0);
  const std::string report = ErrorLines(75, "Path/File access error", "WriteToLogFile");
  const std::string response = install.Response("req42");
  // One report for each line: those before the answer, then the response's own.
  size_t reports = 0;
  while (response.compare(reports * report.size(), report.size(), report) == 0) ++reports;
  EXPECT_GE(reports, 5u);
  EXPECT_EQ(response.substr(reports * report.size()), kUnsupportedAnswer + report);
}

// Under a file-size limit the response cannot be written: reported as a full
// disk (in memory only), and no partial or staged file is left.
TEST_F(HostileFilesTest, FileSizeLimitLeavesNoResponseBehind) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "Windows has no per-process file-size limit";
  // The response holds the method twice; the log, once. The limit lies
  // between them, above the stream's buffer.
  const std::string method(40000, 'M');
  install.WriteRequest("req42", ProblemRequest(method, "0001", "1"));
  install.WriteRequest("old", UnsupportedRequest());
  fs::copy_file(RequestPath("old"), install.requests() + "/req42.out");
  const ProcessResult result =
      RunProcess({"/usr/bin/prlimit", "--fsize=" + std::to_string(60000),
                  install.bin() + "/Kestrelbatch", "req42", install.requests()},
                 install.environment);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(NamesIn(install.requests()), (std::set<std::string>{"req42.in", "old.in"}));
  // The log line carries the start of the method; the rest is counted.
  const std::vector<std::string> log = install.LogMessages();
  const std::string logged = "Unsupported method.|Method Value := ";
  const size_t kept = 8192 - logged.size();
  EXPECT_THAT(log, Contains(logged + method.substr(0, kept) + "... (" +
                            std::to_string(method.size() - kept) + " more bytes)"));
  const std::string told = "WriteOutputFile() failed: 61 Disk full: " + install.requests() +
                           "/req42.out: File too large";
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "WriteOutputFile() called.");
  EXPECT_EQ(log.back(), told);
  EXPECT_EQ(result.output, "Kestrelbatch: " + told + "\n");
}

// A line break in a value that reaches the log cannot start a line of its
// own; the response is the same as for any name (on Windows, whose file
// names hold no control characters, there is no such request file to answer).
TEST_F(HostileFilesTest, LineBreaksInTheRequestNameStayOnTheirLogLine) {
  const std::string name = "a\r\nb\rc\nd";
  install.WriteRequest(name, UnsupportedRequest());
  EXPECT_EQ(install.RunRequest(name).exit_code, 0);
  if (!TestingWindowsBuild()) {
    EXPECT_EQ(install.Response(name), kUnsupportedAnswer);
  }
  const std::string shown = NativePath(install.requests() + "/a<CR><LF>b<CR>c<LF>d.in");
  EXPECT_THAT(install.LogMessages(), Contains("ReadInputFile() called. File name := " + shown));
  static const std::regex kLine(R"(\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} [AP]M)? - [^\r\n]*)");
  const std::string log = ReadFileText(install.LogPath());
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  for (const std::string& line : SplitCrLf(log)) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
}

// Staged responses of runs that were killed are removed by the next run in
// that directory; one of a live run is not.
TEST_F(HostileFilesTest, StagedFilesOfKilledRunsAreRemovedByTheNextRun) {
  const std::string dead = std::to_string(EndedProcess());
  std::vector<std::string> planted = {".kb." + dead + ".0.tmp", ".kb." + dead + ".4.tmp"};
  std::set<std::string> kept = {"req42.in", "req42.out"};
  // A Windows run knows Windows process ids only, which this process has
  // none of; the Windows half's own tests keep a live run's file there.
  if (!TestingWindowsBuild()) {
    planted.push_back(".kb." + std::to_string(getpid()) + ".0.tmp");
    kept.insert(planted.back());
  }
  for (const std::string& name : planted) {
    std::ofstream(install.requests() + "/" + name) << "REQUEST_RETURN_CODE|1|1|0\r\npart";
  }
  EXPECT_EQ(Answer("req42", UnsupportedRequest()), kUnsupportedAnswer);
  EXPECT_EQ(NamesIn(install.requests()), kept);
}

// The log and the journal take the settings file's rule. In a folder that
// every account may write (sticky, as /tmp), a neighbour's link there is not
// followed, and neither a file of another account nor one that others may
// write is appended to: the run writes nothing to them, says so in one line
// each on standard error, and answers as always; --check fails on each, with
// the fix.
TEST_F(HostileFilesTest, LogAndJournalInASharedFolderTakeTheSettingsRule) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "owners and modes are the POSIX build's";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
  const std::string shared = install.root() + "/shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string log = shared + "/Kestrelbatch.log";
  const std::string journal = shared + "/journal.jsonl";
  install.environment["KESTRELBATCH_LOG"] = log;
  install.environment["KESTRELBATCH_JOURNAL"] = journal;
  // Files of the run's account that a neighbour would have it write to.
  const std::string victim = install.root() + "/victim";
  struct Case {
    const char* title;
    std::function<void(const std::string&)> plant;
    const char* refusal;
    const char* fix;
  };
  const Case cases[] = {
      {"a neighbour's link to a file of the run's account",
       [&](const std::string& path) {
         std::ofstream(victim) << "mine\n";
         RunProcess({"/bin/ln", "-s", victim, path}, {}, "1");
       },
       "a link in a folder others may write", "remove the link"},
      {"a file of another account that everyone may write",
       [&](const std::string& path) {
         RunProcess({"/bin/sh", "-c", "umask 0 && : > \"$0\"", path}, {}, "65534");
       },
       "neither root nor this account", "remove it (a run creates a new one), or chown root "},
      {"a file of the run's account that everyone may write",
       [&](const std::string& path) {
         std::ofstream(path).flush();
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::group_write |
                                   fs::perms::others_read | fs::perms::others_write);
       },
       "may be written by its group or others (mode 0666)", "chmod go-w "},
  };
  install.WriteRequest("req42", UnsupportedRequest());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    for (const std::string& path : {log, journal}) {
      fs::remove(path);
      c.plant(path);
    }
    const ProcessResult result = install.RunRequest("req42");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_THAT(install.Response("req42"), HasSubstr(kUnsupportedAnswer));
    for (const std::string& path : {log, journal}) {
      EXPECT_EQ(ReadFileText(path), fs::is_symlink(path) ? "mine\n" : "") << path;
    }
    EXPECT_THAT(result.output, HasSubstr("Kestrelbatch: the log was not written: " + log));
    EXPECT_THAT(result.output,
                HasSubstr("Kestrelbatch: the run journal was not written: " + journal));
    EXPECT_THAT(result.output, HasSubstr(c.refusal));
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2) << result.output;

    const ProcessResult checked = install.Run({"--check"});
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_THAT(checked.output, HasSubstr("FAIL  log " + log));
    EXPECT_THAT(checked.output, HasSubstr("FAIL  run journal " + journal));
    EXPECT_THAT(checked.output, HasSubstr(c.refusal));
    EXPECT_THAT(checked.output, HasSubstr("hint  " + std::string(c.fix)));
  }
}

// A run as root in the folder of the account that runs requests (as
// /var/log/kestrelbatch is) neither creates the log and the journal there,
// which would then be root's and shut that account out, nor writes to that
// account's: it says so on standard error, and --check as root says which
// account it checked for and as whom to run. The account's own runs then
// find their log and journal as ever.
TEST_F(HostileFilesTest, RootRunLeavesTheAccountsLogAndJournalAlone) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "owners and modes are the POSIX build's";
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string folder = install.root() + "/log";
  fs::create_directory(folder);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const std::string log = folder + "/Kestrelbatch.log";
  const std::string journal = folder + "/journal.jsonl";
  install.environment["KESTRELBATCH_LOG"] = log;
  install.environment["KESTRELBATCH_JOURNAL"] = journal;
  install.WriteRequest("req42", UnsupportedRequest());
  fs::permissions(install.requests(), fs::perms::all);
  // The program's folder and the desk are the account's, as in an installation.
  ASSERT_EQ(chown(install.bin().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(install.DeskPath().c_str(), 65534, 65534), 0);

  for (int round = 0; round < 2; ++round) {
    const ProcessResult as_root = install.RunRequest("req42");
    EXPECT_EQ(as_root.exit_code, 0);
    EXPECT_THAT(as_root.output, HasSubstr("Kestrelbatch: the log was not written: " + log +
                                          ": not written by root"));
    EXPECT_THAT(as_root.output, HasSubstr("root is not the account that runs requests"));
    EXPECT_THAT(as_root.output, HasSubstr("Kestrelbatch: the run journal was not written: "));
    const ProcessResult as_account =
        RunProcess({install.bin() + "/Kestrelbatch", "req42", install.requests()},
                   install.environment, "65534");
    EXPECT_EQ(as_account.exit_code, 0);
    EXPECT_EQ(as_account.output, "");
    EXPECT_EQ(install.Response("req42"), kUnsupportedAnswer);
  }
  struct stat info {};
  for (const std::string& path : {log, journal}) {
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, 65534u) << path;
  }
  const std::vector<std::string> logged = SplitCrLf(ReadFileText(log));
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& line) {
                            return line.ends_with(" - Kestrelbatch.exe started.");
                          }),
            2);
  const std::string records = ReadFileText(journal);
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 2);

  const ProcessResult checked = install.Run({"--check"});
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_THAT(checked.output, HasSubstr("checked for the account root"));
  EXPECT_THAT(checked.output, HasSubstr("root is not the account that runs requests"));
  EXPECT_THAT(checked.output, HasSubstr("hint  run requests and --check as nobody"));
}

}  // namespace
}  // namespace kestrel::e2e
