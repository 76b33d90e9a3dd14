// A response that cannot be written, or an earlier one that cannot be
// removed, is told where an operator looks (one log line and one line on
// standard error each) while the exit status stays 0; nothing partial is
// left, and an earlier answer is never left silently. The staged response is
// private to the run's account from its creation, so no other account can
// hold it and stall a run.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"
#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kNobody = "65534";

std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// "WriteOutputFile() <what>: <number> <description>: <path>: <system's words>"
std::string ToldLine(const std::string& what, int number, const std::string& description,
                     const std::string& path, const std::string& words) {
  return "WriteOutputFile() " + what + ": " + std::to_string(number) + " " + description + ": " +
         path + ": " + words;
}

std::string OnStandardError(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "Kestrelbatch: " + line + "\n";
  return text;
}

class UndeliveredResponseTest : public SandboxInstallTest {
 protected:
  void SetUp() override {
    if (TestingWindowsBuild()) GTEST_SKIP() << "the set-ups below are POSIX file systems'";
    SandboxInstallTest::SetUp();
  }

  std::string OutPath(const std::string& name) const {
    return install.requests() + "/" + name + ".out";
  }

  // Runs the request as the account that runs requests: it owns the
  // program's folder and the desk, as an installation's account does (a
  // folder open to all would be refused as the settings file's).
  ProcessResult RunAsTheAccount(const std::string& name) {
    EXPECT_EQ(::chown(install.bin().c_str(), 65534, 65534), 0);
    EXPECT_EQ(::chown(install.DeskPath().c_str(), 65534, 65534), 0);
    return RunProcess({install.bin() + "/Kestrelbatch", name, install.requests()},
                      install.environment, kNobody);
  }

  // Runs the request as another account, which may then be refused what root
  // is not; the installation is opened to it, the request folder is not.
  ProcessResult RunAsNobody(const std::string& name) {
    fs::permissions(install.bin(), fs::perms::all);
    fs::permissions(install.DeskPath(), fs::perms::all);
    return RunProcess({install.bin() + "/Kestrelbatch", name, install.requests()},
                      install.environment, kNobody);
  }
};

// Where the response cannot go: the earlier answer that stays is told before
// any database work, the failure at the end, each once in the log and once
// on standard error; the earlier answer is as it was and nothing else is
// left.
TEST_F(UndeliveredResponseTest, ResponseThatCannotGoIsToldAndNothingIsLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another account";
  const std::string earlier_answer = "REQUEST_RETURN_CODE|1|1|0\r\n";
  struct Case {
    const char* title;
    std::function<void()> arrange;
    bool as_nobody;
    int number;
    const char* description;
    const char* words;
  };
  const Case cases[] = {
      {"read-only request folder with an earlier answer",
       [&] {
         std::ofstream(OutPath("req42"), std::ios::binary) << earlier_answer;
         fs::permissions(install.requests(), fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
       },
       true, 70, "Permission denied", "Permission denied"},
      {"a directory at the response path", [&] { fs::create_directory(OutPath("req42")); }, false,
       75, "Path/File access error", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(install.requests());
    fs::create_directory(install.requests());
    fs::remove(install.LogPath());
    install.WriteRequest("req42", EnumRequest());
    c.arrange();

    const ProcessResult result = c.as_nobody ? RunAsNobody("req42") : install.RunRequest("req42");
    EXPECT_EQ(result.exit_code, 0);
    const std::string path = NativePath(OutPath("req42"));
    const std::string kept =
        ToldLine("failed to remove the earlier response", c.number, c.description, path, c.words);
    const std::string failed = ToldLine("failed", c.number, c.description, path, c.words);
    const std::vector<std::string> log = install.LogMessages();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "Kestrelbatch.exe started.");
    EXPECT_EQ(log[1], kept);
    EXPECT_EQ(log[2], "GetFromRegistry() called.");
    EXPECT_EQ(log[log.size() - 2], "WriteOutputFile() called.");
    EXPECT_EQ(log.back(), failed);
    EXPECT_EQ(result.output, OnStandardError({kept, failed}));
    EXPECT_EQ(NamesIn(install.requests()), (std::set<std::string>{"req42.in", "req42.out"}));
    if (c.as_nobody) {
      EXPECT_EQ(ReadFileText(OutPath("req42")), earlier_answer);
    }
  }
  fs::permissions(install.requests(), fs::perms::owner_all);
}

// A tmpfs mounted for one test and unmounted after it.
class ScopedSmallDevice {
 public:
  explicit ScopedSmallDevice(const std::string& path) : path_(path) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
  }
  ~ScopedSmallDevice() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  ScopedSmallDevice(const ScopedSmallDevice&) = delete;
  ScopedSmallDevice& operator=(const ScopedSmallDevice&) = delete;
  bool mounted() const { return mounted_; }

  // Fills the device to its last byte.
  void Fill() const {
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A full device: the response cannot be written; one log line and one line on
// standard error say so, and no partial or staged file takes space.
TEST_F(UndeliveredResponseTest, FullDeviceIsToldAndLeavesNothing) {
  const std::string folder = install.root() + "/full";
  ScopedSmallDevice device(folder);
  if (!device.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  WriteCrLfFile(folder + "/req42.in", EnumRequest());
  device.Fill();

  const ProcessResult result = install.Run({"req42", folder});
  EXPECT_EQ(result.exit_code, 0);
  const std::string failed =
      ToldLine("failed", 61, "Disk full", folder + "/req42.out", "No space left on device");
  const std::vector<std::string> log = install.LogMessages();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[1], "GetFromRegistry() called.");  // no earlier answer to tell of
  EXPECT_EQ(log[log.size() - 2], "WriteOutputFile() called.");
  EXPECT_EQ(log.back(), failed);
  EXPECT_EQ(result.output, OnStandardError({failed}));
  EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"req42.in", "filler"}));
}

// The first staged response file in `directory` to appear within a generous
// bound, or empty.
std::string WaitForStagedFile(const std::string& directory) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    for (const std::string& name : NamesIn(directory)) {
      if (name.rfind(".kb.", 0) == 0) return directory + "/" + name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "";
}

// Another account that watches the request folder cannot open a run's staged
// response, so it can neither read it nor hold its lock: the run goes on and
// answers as if no one watched. The response then reads as any new file of
// the run's account would.
TEST_F(UndeliveredResponseTest, AnotherAccountCannotOpenTheStagedResponse) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another account";
  const std::vector<std::string> query =
      ProblemRequest("REQUEST_QUERY", "0001", "1", {"REQUEST_PROBLEM_ID|1|1|PRB0000001"});
  const std::string expected = Answer("unwatched", query);
  install.WriteRequest("req42", query);

  // The desk's write lock keeps the run at its session's log-in, its staged
  // response already made, until the watcher has had its try.
  auto desk = db::sandbox::DeskFile::OpenExisting(install.DeskPath());
  db::sandbox::Statement(*desk, "BEGIN IMMEDIATE").Run();
  std::future<ProcessResult> run =
      std::async(std::launch::async, [&] { return install.RunRequest("req42"); });
  const std::string staged = WaitForStagedFile(install.requests());
  struct stat info {};
  const bool seen = !staged.empty() && ::stat(staged.c_str(), &info) == 0;
  // As the watcher would: take a shared lock on it, waiting for it.
  const ProcessResult watcher =
      seen ? RunProcess({"/usr/bin/flock", "--shared", staged, "true"}, {}, kNobody)
           : ProcessResult{};
  db::sandbox::Statement(*desk, "COMMIT").Run();
  desk.reset();
  const ProcessResult result = run.get();

  ASSERT_TRUE(seen) << "no staged response appeared";
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(watcher.exit_code, 0);
  EXPECT_THAT(watcher.output, HasSubstr("Permission denied"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(install.Response("req42"), expected);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(::stat(OutPath("req42").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u & ~mask);
  EXPECT_EQ(NamesIn(install.requests()),
            (std::set<std::string>{"unwatched.in", "unwatched.out", "req42.in", "req42.out"}));
}

// An account besides the run's and root's, to play the neighbour.
constexpr const char* kNeighbour = "1";

std::vector<std::string> TicketChangeRequest(const std::string& method) {
  std::vector<std::string> more = TicketFields("3", "HW01", "changed by the run");
  if (method != "REQUEST_ADD") more.push_back("REQUEST_PROBLEM_ID|1|1|PRB0000001");
  if (method == "REQUEST_CLOSE") more.push_back("REQUEST_PROBLEM_SOLUTION|1|1|done");
  return ProblemRequest(method, "0001", "1", more);
}

// In a request folder that every account may write (sticky, as /tmp), a
// neighbour's forged <name>.out, or a link there, put in place before the
// run or while it waits at the desk, never stands for a ticket the run
// created, updated or closed: the change is not made, and the run says why in
// the log, on standard error and in the journal. The neighbour's file stays
// (it cannot be removed), so the run's own answer cannot be delivered either,
// and that is told too.
TEST_F(UndeliveredResponseTest, ForgedAnswerNeverStandsForAChange) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as two other accounts";
  fs::permissions(install.requests(), fs::perms::all | fs::perms::sticky_bit);
  install.environment["KESTRELBATCH_JOURNAL"] = install.bin() + "/journal.jsonl";
  const std::string forged = "REQUEST_RETURN_CODE|1|1|0\r\nREQUEST_PROBLEM_ID|1|1|PRB6666666\r\n";
  const auto plant_forged = [&] {
    return RunProcess({"/bin/sh", "-c", "printf '%s' \"$0\" > \"$1\"", forged, OutPath("req42")},
                      {}, kNeighbour);
  };
  const auto plant_link = [&] {
    return RunProcess({"/bin/ln", "-s", install.root() + "/elsewhere", OutPath("req42")}, {},
                      kNeighbour);
  };
  struct Case {
    const char* method;
    const char* routine;
    bool while_waiting;  // planted while the run waits at the desk, else before it
    bool link;
  };
  const Case cases[] = {
      {"REQUEST_ADD", "RequestProblemAdd", false, false},
      {"REQUEST_ADD", "RequestProblemAdd", false, true},
      {"REQUEST_ADD", "RequestProblemAdd", true, false},
      {"REQUEST_UPDATE", "RequestProblemUpdate", true, false},
      {"REQUEST_CLOSE", "RequestProblemClose", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.while_waiting ? ", while waiting" : ", before") +
                 (c.link ? ", a link" : ", a forged file"));
    for (const std::string& name : NamesIn(install.requests())) {
      fs::remove(install.requests() + "/" + name);
    }
    fs::remove(install.LogPath());
    fs::remove(install.bin() + "/journal.jsonl");
    install.WriteRequest("req42", TicketChangeRequest(c.method));
    const std::vector<ListedRow> tickets_before = ListDesk("tickets", install.DeskPath());

    ProcessResult result;
    if (c.while_waiting) {
      // The desk's write lock holds the run at its session's log-in, its
      // staged response made and any earlier answer removed.
      auto desk = db::sandbox::DeskFile::OpenExisting(install.DeskPath());
      db::sandbox::Statement(*desk, "BEGIN IMMEDIATE").Run();
      // The desk's companion files that opening it made are the run's too.
      for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        fs::permissions(install.DeskPath() + suffix, fs::perms::all, ignored);
      }
      std::future<ProcessResult> run =
          std::async(std::launch::async, [&] { return RunAsTheAccount("req42"); });
      const bool staged = !WaitForStagedFile(install.requests()).empty();
      const ProcessResult planted = c.link ? plant_link() : plant_forged();
      db::sandbox::Statement(*desk, "COMMIT").Run();
      desk.reset();
      result = run.get();
      ASSERT_TRUE(staged);
      ASSERT_EQ(planted.exit_code, 0) << planted.output;
    } else {
      const ProcessResult planted = c.link ? plant_link() : plant_forged();
      ASSERT_EQ(planted.exit_code, 0) << planted.output;
      result = RunAsTheAccount("req42");
    }

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(ListDesk("tickets", install.DeskPath()), tickets_before) << "the desk was changed";
    const std::string path = NativePath(OutPath("req42"));
    const std::string stopped =
        ToldLine(std::string("stopped ") + c.routine + " before it changed the desk", 70,
                 "Permission denied", path, "Operation not permitted");
    EXPECT_THAT(install.LogMessages(), ::testing::Contains(stopped));
    EXPECT_THAT(result.output, HasSubstr(OnStandardError({stopped})));
    EXPECT_THAT(ReadFileText(install.bin() + "/journal.jsonl"),
                HasSubstr(std::string("\"desk_change_refused\":{\"routine\":\"") + c.routine));
    // Never the run's answer at the path: the neighbour's file, as it was.
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(OutPath("req42")));
    } else {
      EXPECT_EQ(ReadFileText(OutPath("req42")), forged);
    }
    EXPECT_EQ(NamesIn(install.requests()), (std::set<std::string>{"req42.in", "req42.out"}));
  }
}

// Another account that knows how the run names its staged response cannot
// take those names first. The neighbour makes every name that earlier
// versions would have tried (".kb.<pid>.0.tmp" to ".kb.<pid>.100.tmp") for
// the very process number the run is about to have (the shell that plants
// them becomes the run), and every ticket created is still answered.
TEST_F(UndeliveredResponseTest, StagedNamesCannotBeTakenFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as two other accounts";
  fs::permissions(install.requests(), fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(::chown(install.bin().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(install.DeskPath().c_str(), 65534, 65534), 0);
  constexpr int kRuns = 10;
  int answered = 0;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "create" + std::to_string(i);
    install.WriteRequest(name, TicketChangeRequest("REQUEST_ADD"));
    const std::string as = "/usr/bin/setpriv --clear-groups --reuid=";
    const ProcessResult result = RunProcess(
        {"/bin/sh", "-c",
         as + kNeighbour + " --regid=" + kNeighbour +
             " /bin/sh -c 'n=0; while [ $n -le 100 ]; do : > \"$1/.kb.$0.$n.tmp\"; n=$((n + 1));"
             " done' $$ \"$1\" && exec " +
             as + kNobody + " --regid=" + kNobody + " \"$0\" \"$2\" \"$1\"",
         install.bin() + "/Kestrelbatch", install.requests(), name},
        install.environment);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "") << name;
    const std::string response = ReadFileText(OutPath(name));
    answered += response.find("REQUEST_ERROR_MSG|1|1|Problem Ticked Created.") != std::string::npos;
  }
  EXPECT_EQ(answered, kRuns);
  EXPECT_EQ(ListDesk("tickets", install.DeskPath()).size(), 2u + kRuns);
  // The neighbour's names, and nothing of the runs', are left.
  EXPECT_EQ(NamesIn(install.requests()).size(), kRuns * (2 + 101u));
}

}  // namespace
}  // namespace kestrel::e2e
