// "Kestrelbatch --check" run as an operator runs it, against the TDS test
// peer through unixODBC and FreeTDS and against sandbox desks: what it says
// step by step, its exit status, and that it leaves no trace and never shows
// the password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/peer_install_test.h"
#include "support/tds_peer.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;
using e2e::BatchInstall;
using e2e::ProcessResult;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the installed program with --check, and once with --probe, and compares its exit status and
// printed text with what a prepared install should give. A test first shapes that install through
// its settings file, file modes, environment variables and a peer or a sandbox desk, and then
// reads the answer back from a ProcessResult. Most runs go through Check, which adds conditions on
// what may not be left behind; runs under another account use CheckAsNobody. The table tests reuse
// one install for all their cases, so a case has to undo whatever the next one must not inherit.
constexpr char kScenario[] = "{}";

// `install` and `peer_` come from the base fixture. Check uses just `install`, so it also serves
// tests on a sandbox desk or a bare settings file, while RpcCount reads through `peer_` and needs
// a peer to have been set first.
class SelfCheckTest : public PeerInstallTest {
 protected:
  // Runs --check, which must leave no log, no response and no secret behind.
  ProcessResult Check(const std::string& password = kPeerPassword) {
    // `password` is not handed to the program, which takes its own from the settings file. It is
    // the text that must be absent from the output, so a test that writes another password has to
    // pass that same one here.
    const ProcessResult result = install.Run({"--check"});
    // These are EXPECTs, so a failure here still returns the result and the caller's own
    // comparisons run too. LogPath() must not exist after the run, which rules Check out for a
    // test that puts something at that path itself.
    EXPECT_FALSE(fs::exists(install.LogPath())) << "--check wrote the log";
    EXPECT_TRUE(fs::is_empty(install.requests()));
    EXPECT_THAT(result.output, Not(HasSubstr(password)));
    // Looked for whatever `password` is. A fragment is matched as well as the whole text, because
    // a password printed in pieces would pass the line above.
    EXPECT_THAT(result.output, Not(HasSubstr("pa;ss")));
    return result;
  }

  // The RPCs the peer received: --check never calls a procedure.
  size_t RpcCount() const { return peer_->Rpcs().size(); }
};

TEST_F(SelfCheckTest, AllGoodOverOdbcLogsInOnceAndSaysARequestCouldRun) {
  // The scenario defines no procedures. That is enough here, since the check logs in and calls
  // none, as the RPC count at the end confirms.
  StartPeer(kScenario);
  // Replaces the whole mode with 0600. If group or others could read the file, the check would
  // print a WARN line, and this test accepts none.
  fs::permissions(install.bin() + "/Kestrelbatch.reg",
                  fs::perms::owner_read | fs::perms::owner_write);

  const ProcessResult result = Check();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // AllOf asks that all these texts are present, not that they come in this order. The trailing
  // newlines pin the ends of lines, so nothing may follow the password's length, for instance.
  EXPECT_THAT(
      result.output,
      AllOf(
          HasSubstr("ok    settings file " + install.bin() + "/Kestrelbatch.reg is read\n"),
          HasSubstr("ok    value \"User\" is text (REG_SZ): kestrel\n"),
          HasSubstr("ok    value \"Password\" is text (REG_SZ), set, 12 characters\n"),
          HasSubstr("ok    value \"Server\" is text (REG_SZ): " + peer_->server() + "\n"),
          HasSubstr("ok    log " + install.LogPath() + " does not exist yet and can be created\n"),
          HasSubstr("ok    text is UTF-8"),
          HasSubstr("        drivers from " + std::string(std::getenv("ODBCSYSINI")) +
                    "/odbcinst.ini\n"),
          HasSubstr("ok    the driver \"SQL Server\" is registered: "),
          HasSubstr("ok    logged in as kestrel in "), HasSubstr("\nA request could run.\n")));
  EXPECT_THAT(result.output, AllOf(Not(HasSubstr("FAIL")), Not(HasSubstr("WARN"))));
  // An ASSERT, because front() on an empty list is undefined. The events are the peer's own
  // record, so they prove the log-in and the database name independently of what the program
  // printed.
  ASSERT_FALSE(peer_->Events().empty());
  EXPECT_TRUE(peer_->Events().front().at("accepted").get<bool>());
  EXPECT_EQ(peer_->Events().front().at("database").get<std::string>(), "Object");
  EXPECT_EQ(RpcCount(), 0u);
}

// Each usual mistake, one at a time: the verdict, the records the driver
// gave, and the hint that names the cause.
TEST_F(SelfCheckTest, EachUsualOdbcMistakeIsNamed) {
  // `server` is a function because the address can depend on the peer, which is started anew for
  // each case. `unregistered_driver` makes the case run with an empty driver list, and all texts
  // in `said` must appear, in any order.
  struct Case {
    const char* name;
    std::string scenario;
    std::string password;
    std::function<std::string(const TdsPeer&)> server;
    bool unregistered_driver;
    std::vector<std::string> said;
  };
  // 13 characters long, one more than the 12 of the peer's password, so the length printed in the
  // refused case must come from the settings this case wrote.
  const std::string wrong = "not-the-pw-77";
  // A case may show several messages and still count as one problem. The refused database gives
  // native 4060 and then 18456, and the empty port gives a FAIL for the server and a failed
  // log-in, yet both end in "1 problem above". The unknown host ends in .invalid, a domain
  // reserved so that it never resolves.
  const std::vector<Case> cases = {
      {"driver not registered",
       kScenario,
       kPeerPassword,
       [](const TdsPeer& p) { return p.server(); },
       true,
       {"FAIL  the driver \"SQL Server\" is not registered with the driver manager (no driver "
        "is)\n",
        "native 0: Can't open lib 'SQL Server'",
        "hint  register FreeTDS's driver under the name \"SQL Server\""}},
      {"driver not registered, the installed registration script named",
       kScenario,
       kPeerPassword,
       [](const TdsPeer& p) { return p.server(); },
       true,
       {"hint  register FreeTDS's driver under the name \"SQL Server\": "}},
      {"unknown host",
       kScenario,
       kPeerPassword,
       [](const TdsPeer&) { return std::string("no-such-host.invalid,1433"); },
       false,
       {"FAIL  the log-in as kestrel failed after ", "native 20013: Unknown host machine name.",
        "hint  no address is known for the host \"no-such-host.invalid\": check its spelling"}},
      {"nothing listening",
       kScenario,
       kPeerPassword,
       [](const TdsPeer&) { return "127.0.0.1," + std::to_string(e2e::ClosedPort()); },
       false,
       {"FAIL  the log-in as kestrel failed after ", "[08001] native ",
        "hint  nothing answered at \"127.0.0.1,", "\": check the port"}},
      {"host:port with a colon",
       kScenario,
       kPeerPassword,
       [](const TdsPeer& p) { return "127.0.0.1:" + std::to_string(p.port()); },
       false,
       {"WARN  the server \"127.0.0.1:", "is written with a colon",
        "FAIL  the log-in as kestrel failed"}},
      {"an empty port: the forms named, the refused log-in not counted again",
       kScenario,
       kPeerPassword,
       [](const TdsPeer&) { return std::string("127.0.0.1,"); },
       false,
       {"FAIL  the server \"127.0.0.1,\" has an empty port\n  hint  \"Server\" takes \"host\", "
        "\"host,port\" or \"host\\instance\"",
        "so the log-in as kestrel failed after "}},
      {"login refused",
       kScenario,
       wrong,
       [](const TdsPeer& p) { return p.server(); },
       false,
       {"ok    value \"Password\" is text (REG_SZ), set, 13 characters",
        "native 18456: Login failed for user", "hint  the server refused the login"}},
      {"database refused",
       R"({"databases": ["master"]})",
       kPeerPassword,
       [](const TdsPeer& p) { return p.server(); },
       false,
       {"native 4060: Cannot open database \"Object\" requested by the login. The login failed.",
        "native 18456: Login failed for user 'kestrel'.",
        "hint  the server does not let this login open"}},
  };
  // The registration script where a package installs it, beside bin/.
  const std::string script = install.root() + "/libexec/kestrelbatch/register-odbc-driver.sh";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's own server and password in the settings, not the peer's.
    peer_ = std::make_unique<TdsPeer>(c.scenario);
    // Has to follow the start of the peer, because c.server may read its address or port.
    install.WriteRegistry(kPeerUser, c.password, c.server(*peer_));
    // The case is chosen by the word "installed" in its name, so renaming a case can switch the
    // script on or off. The first two cases differ in nothing else but the texts they expect.
    const bool script_installed = std::string(c.name).find("installed") != std::string::npos;
    if (script_installed) {
      // An ofstream does not create missing folders; without this line the script would silently
      // not be written.
      fs::create_directories(fs::path(script).parent_path());
      std::ofstream(script) << "#!/bin/sh\n";
    }
    // ODBCSYSINI names the folder where unixODBC looks for odbcinst.ini. The file is there but
    // empty, so the driver manager finds a valid list with no driver in it.
    if (c.unregistered_driver) {
      const std::string empty = install.root() + "/no-drivers";
      fs::create_directories(empty);
      std::ofstream(empty + "/odbcinst.ini") << "";
      install.environment["ODBCSYSINI"] = empty;
    }
    const ProcessResult result = Check(c.password);
    EXPECT_EQ(result.exit_code, 1) << result.output;
    for (const std::string& text : c.said) EXPECT_THAT(result.output, HasSubstr(text));
    // The hint may name the script only when it exists on disk. With the script present the line
    // has to end in its full path; without it the script's name must not appear anywhere.
    if (script_installed) {
      EXPECT_THAT(result.output, HasSubstr(": " + script + "\n"));
    } else {
      EXPECT_THAT(result.output, Not(HasSubstr("register-odbc-driver.sh")));
    }
    // One cause, one problem: a log-in that fails for want of the driver is
    // shown, not counted again.
    EXPECT_THAT(result.output, HasSubstr("\nA request could not run: 1 problem above.\n"));
    EXPECT_EQ(RpcCount(), 0u);
    // Otherwise the later cases would still see the empty driver list and fail for want of a
    // driver instead of for their own mistake.
    if (c.unregistered_driver) install.environment.erase("ODBCSYSINI");
    // Run after all cases, since remove_all does not fail on a path that does not exist. A script
    // left behind would be there for cases that expect no mention of it.
    fs::remove_all(install.root() + "/libexec");
  }
}

TEST_F(SelfCheckTest, SettingsFileProblemsAreNamedWithTheirLine) {
  const std::string path = install.bin() + "/Kestrelbatch.reg";
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"missing",
       "",
       {"FAIL  settings file " + path + " does not exist\n        chosen: ",
        "A request could not run: 1 problem above."}},
      {"bad value line",
       "Windows Registry Editor Version 5.00\r\n\r\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB]\r\n"
       "\"User\"=\"kestrel\"\r\n\"Password\"=\"secret-in-a-bad-line\r\n",
       {"FAIL  settings file " + path +
        " is malformed at line 5: a quoted name or text without its closing quote, "
        "or with an escape other than \\\\ and \\\"; a run reads it as if the key were missing"}},
      {"no header",
       "[HKEY_LOCAL_MACHINE\\Software]\r\n",
       {" is malformed at line 1: not a registry export header;"}},
      {"nothing but blank lines", "\r\n\r\n", {" is not a registry export file: no header line;"}},
      {"value of another type",
       "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software, "
       "Inc.\\Pellanor\\1.0\\Settings\\DB]\r\n"
       "\"User\"=dword:0000002a\r\n\"Password\"=\"x\"\r\n\"Server\"=hex(2):41,00\r\n",
       {"ok    value \"User\" is a number (REG_DWORD): 42",
        "FAIL  value \"Server\" is of type REG_EXPAND_SZ, which a run reads as empty"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case with empty content writes nothing, so without the removal the "missing" case would
    // check a file left from before. Removing a file that is not there is no error.
    fs::remove(path);
    if (!c.content.empty()) std::ofstream(path, std::ios::binary) << c.content;
    // This is the text inside the unclosed quote of the bad value case, so Check also proves that
    // the message about a malformed line does not quote the line.
    const ProcessResult result = Check("secret-in-a-bad-line");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    for (const std::string& text : c.said)
      EXPECT_THAT(result.output, HasSubstr(text)) << result.output;
    // All these causes lead to the same answer in a real run, so the check has to state it for a
    // missing file as well as for a value of the wrong type.
    EXPECT_THAT(
        result.output,
        HasSubstr("a run answers 50002 \"Some or all database login information is missing.\""));
  }
}

TEST_F(SelfCheckTest, SettingsFileOthersCanReadIsAWarningNotAFailure) {
  install.CreateSandboxDesk();
  // Mode 0644: readable by all but writable by the owner alone. Write permission for group or
  // others would be a FAIL instead of a warning.
  fs::permissions(install.bin() + "/Kestrelbatch.reg",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
  const ProcessResult result = Check(BatchInstall::kDeskLoginPassword);
  // A WARN leaves the exit status at 0; a request could still run.
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(result.output,
              HasSubstr("WARN  its group or others can read the settings file, which holds the "
                        "database password\n"));
  EXPECT_THAT(result.output,
              HasSubstr("hint  let only the account that runs Kestrelbatch read it: chmod 600 "));
}

// Four stages on one install, each rewriting what the last one left: a good desk, a wrong
// password, a file that is no desk, and no file at all.
TEST_F(SelfCheckTest, SandboxDeskMissingNotADeskRefusedAndPresent) {
  install.CreateSandboxDesk();
  const std::string desk = install.bin() + "/desk.sqlite";
  const std::string password = BatchInstall::kDeskLoginPassword;

  ProcessResult result = Check(password);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(
      result.output,
      AllOf(HasSubstr("ok    the server setting names the sandbox desk " + desk + "\n"),
            HasSubstr("ok    logged in as kestrel in "), HasSubstr("\nA request could run.\n")));
  // A sandbox desk is opened without the driver manager, so no ODBC step may show up in the
  // output.
  EXPECT_THAT(result.output, Not(HasSubstr("ODBC")));

  // The desk is named by a relative path here, while the messages below are expected to show it as
  // a full path under bin().
  install.WriteRegistry(BatchInstall::kDeskLogin, "wrong-desk-pw", "sandbox:desk.sqlite");
  result = Check("wrong-desk-pw");
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output, AllOf(HasSubstr("native 18456: Login failed for user 'kestrel'."),
                                   HasSubstr("hint  the desk refused the login")));

  // The right password is back, so the content of notes.txt is the one thing left that can fail.
  install.WriteRegistry(BatchInstall::kDeskLogin, password, "sandbox:notes.txt");
  std::ofstream(install.bin() + "/notes.txt") << "not a desk\n";
  result = Check(password);
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output,
              HasSubstr("FAIL  " + install.bin() + "/notes.txt is not a sandbox desk\n"));

  fs::remove(desk);
  install.WriteRegistry(BatchInstall::kDeskLogin, password, "sandbox:desk.sqlite");
  result = Check(password);
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output,
              AllOf(HasSubstr("FAIL  desk " + desk + " does not exist\n"),
                    HasSubstr("hint  create it with: kestrel-sandbox create " + desk)));
  // The check reports a missing desk and must not create one by trying to open it.
  EXPECT_FALSE(fs::exists(desk));
}

// A settings file that someone besides root and the run's account may change
// fails with the fix; its key is not looked into, one cause counts once.
TEST_F(SelfCheckTest, LooseSettingsFailWithTheFix) {
  const std::string file = install.bin() + "/Kestrelbatch.reg";
  // `loosen` spoils a freshly written settings file or its folder. `needs_root` marks the case
  // that gives the file to another account, which an ordinary account may not do.
  struct Case {
    const char* name;
    std::function<void()> loosen;
    std::vector<std::string> said;
    bool needs_root;
  };
  const Case cases[] = {
      {"others may write the file",
       [&] {
         // Adds 0022 to the mode the file has. The expected 0666 therefore relies on WriteRegistry
         // leaving at least 0644: 0644 with 0022 added is 0666.
         fs::permissions(file, fs::perms::others_write | fs::perms::group_write,
                         fs::perm_options::add);
       },
       {"FAIL  settings file " + file +
            " may be written by its group or others (mode 0666): a run refuses it, as if the key "
            "were missing\n",
        "hint  let only its owner read and write it: chmod 600 " + file + "\n"},
       false},
      {"others may write its folder",
       [&] { fs::permissions(install.bin(), fs::perms::all); },
       {"FAIL  folder " + install.bin() +
            " of the settings file may be written by its group or others (mode 0777)",
        "hint  let only its owner write the folder: chmod go-w " + install.bin() + "\n"},
       false},
      {"another account owns it",
       [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
       {"FAIL  settings file " + file + " belongs to nobody, neither root nor this account",
        "hint  give it to root or to the account that runs Kestrelbatch: chown root " + file},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips this one case and lets the others run without root.
    if (c.needs_root && ::geteuid() != 0) continue;
    install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                          "sandbox:desk.sqlite");
    // An ASSERT that fails inside the lambda leaves just the lambda, so the check below still runs
    // and may report a second failure.
    c.loosen();
    const ProcessResult result = Check(BatchInstall::kDeskLoginPassword);
    EXPECT_EQ(result.exit_code, 1) << result.output;
    for (const std::string& text : c.said) EXPECT_THAT(result.output, HasSubstr(text));
    // The count of 1 shows that the check stops at the refused file: a missing key or a failed
    // log-in on top would be further problems from the same cause.
    EXPECT_THAT(result.output,
                AllOf(HasSubstr("a run answers 50002 \"Some or all database login information is "
                                "missing.\""),
                      Not(HasSubstr("FAIL  key")), Not(HasSubstr("Database")),
                      HasSubstr("\nA request could not run: 1 problem above.\n")));
    // Back to 0755. The folder case leaves 0777, which would give the ownership case after it a
    // second fault to report.
    fs::permissions(install.bin(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    // Writing over an existing file keeps its owner and mode, so the next case needs a new one to
    // start without the loosened bits or the foreign owner.
    fs::remove(file);
  }
}

// Runs --check as the account "nobody" (root passes every permission check).
ProcessResult CheckAsNobody(BatchInstall& install) {
  // 65534 is the numeric id of "nobody", the same one used with chown above. Changing account
  // needs root, so callers test geteuid() first. This goes past Check, so its conditions on log
  // and password are not applied here.
  return e2e::RunProcess({install.bin() + "/Kestrelbatch", "--check"}, install.environment,
                         "65534");
}

// A log a run cannot append to fails, with the cause and the fix; so does a
// path that is not a regular file.
TEST_F(SelfCheckTest, ALogARunCannotAppendToFails) {
  // With a desk that accepts the log-in, the log is the one thing left to fail, which the count of
  // 1 problem in the first two cases depends on.
  install.CreateSandboxDesk();
  const std::string log = install.LogPath();
  struct Case {
    const char* name;
    std::function<void()> make;
    bool as_nobody;
    std::vector<std::string> said;
  };
  // Opening a FIFO for writing normally waits until someone reads from it, so the check has to
  // learn what kind of file it is before it opens the log, or this case would hang.
  const Case cases[] = {
      {"a FIFO",
       [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
       false,
       {"FAIL  log " + log + " is a FIFO, not a regular file\n        chosen: beside the program\n",
        "hint  remove it, or name a file the account root may write with KESTRELBATCH_LOG\n",
        "A request could not run: 1 problem above."}},
      {"a directory",
       [&] { fs::create_directory(log); },
       false,
       {"FAIL  log " + log + " is a directory, not a regular file\n",
        "A request could not run: 1 problem above."}},
      {"another account's",
       [&] {
         std::ofstream(log) << "";
         // Sets exactly 0640 whatever the umask, matching the mode in the expected message. The
         // case runs as root, so root owns the file and "nobody" gets no write permission from any
         // of the bits.
         fs::permissions(log,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       true,
       {"FAIL  log " + log +
            ": permission denied: it belongs to root (mode 0640), and this account (nobody) may "
            "not write it\n",
        "hint  chown nobody " + log +
            ", or name a file the account nobody may write with KESTRELBATCH_LOG\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_nobody && ::geteuid() != 0) continue;
    c.make();
    // Run directly and not through Check, which demands that nothing exists at the log path; here
    // the case has just put something there.
    const ProcessResult result = c.as_nobody ? CheckAsNobody(install) : install.Run({"--check"});
    EXPECT_EQ(result.exit_code, 1) << result.output;
    for (const std::string& text : c.said) EXPECT_THAT(result.output, HasSubstr(text));
    // Removes a FIFO, a file or a directory alike. The path must be free again, because mkfifo and
    // the other cases expect to create it themselves.
    fs::remove_all(log);
  }
}

// A folder that may not be entered is said to be one, never "does not exist".
TEST_F(SelfCheckTest, AFolderThatMayNotBeEnteredIsPermissionDenied) {
  // The whole test rests on the change of account, so it is skipped as a whole, unlike the tables
  // above that pass over a single case.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the check as another account";
  const std::string private_folder = install.root() + "/private";
  fs::create_directory(private_folder);
  // Mode 0700 with root as owner: "nobody" cannot look up any name inside, so the system answers
  // "permission denied" whether or not the file exists.
  fs::permissions(private_folder, fs::perms::owner_all);
  // The settings file exists and the log does not, yet both must be reported in the same way,
  // since from outside the folder the two cannot be told apart.
  std::ofstream(private_folder + "/Kestrelbatch.reg") << "REGEDIT4\r\n";
  install.environment["KESTRELBATCH_REGISTRY"] = private_folder + "/Kestrelbatch.reg";
  install.environment["KESTRELBATCH_LOG"] = private_folder + "/Kestrelbatch.log";
  const ProcessResult result = CheckAsNobody(install);
  EXPECT_EQ(result.exit_code, 1) << result.output;
  // The two paths share one closed folder but count as 2 problems, one for the settings and one
  // for the log.
  EXPECT_THAT(
      result.output,
      AllOf(HasSubstr("FAIL  settings file " + private_folder +
                      "/Kestrelbatch.reg: permission denied (" + private_folder +
                      ": Permission denied)\n        chosen: set by $KESTRELBATCH_REGISTRY\n"),
            HasSubstr("FAIL  log " + private_folder +
                      "/Kestrelbatch.log: permission "
                      "denied (" +
                      private_folder + ": Permission denied)\n"),
            Not(HasSubstr("does not exist")),
            HasSubstr("\nA request could not run: 2 problems above.\n")));
}

// What was found where the key or the server is wrong, and where each path came
// from, relative paths shown as they are taken.
TEST_F(SelfCheckTest, WrongKeyEmptyServerAndRelativePathsSayWhatWasFound) {
  // The key lacks ", Inc." and "Settings", so it is close to the one looked for but does not
  // match. The second key is written with HKLM and expected in the list as HKEY_LOCAL_MACHINE, so
  // the short root name is expanded before it is shown.
  std::ofstream(install.bin() + "/Kestrelbatch.reg", std::ios::binary)
      << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software\\Pellanor\\1.0\\DB]\r\n"
         "\"User\"=\"kestrel\"\r\n[HKLM\\Software\\Other]\r\n";
  // The expected full path is built from the test's own current folder, so the program must be
  // started in that folder and resolve the name against it.
  install.environment["KESTRELBATCH_LOG"] = "relative-run.log";
  ProcessResult result = Check();
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(
      result.output,
      AllOf(HasSubstr("FAIL  key HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software, "
                      "Inc.\\Pellanor\\1.0\\Settings\\DB not found\n"
                      "        the settings file lists:\n"
                      "          [HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software\\Pellanor\\1.0"
                      "\\DB]\n"
                      "          [HKEY_LOCAL_MACHINE\\Software\\Other]\n"),
            HasSubstr("ok    log " + (fs::current_path() / "relative-run.log").string() +
                      " does not exist yet and can be created\n"
                      "        chosen: set by $KESTRELBATCH_LOG, given as \"relative-run.log\"\n"),
            HasSubstr("ok    run journal not kept (KESTRELBATCH_JOURNAL names one)\n")));
  // The check says the log can be created; it must find that out without leaving the file behind.
  EXPECT_FALSE(fs::exists("relative-run.log"));

  // Writes the right key again, so the empty server is now the only problem. The relative log
  // setting stays in force for this run.
  install.WriteRegistry(kPeerUser, kPeerPassword, "");
  result = Check();
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_THAT(result.output,
              AllOf(HasSubstr("FAIL  value \"Server\" is text (REG_SZ) and empty\n"
                              "  hint  \"Server\" takes \"host\", \"host,port\" or "
                              "\"host\\instance\" (a SQL Server through ODBC), or \"sandbox:PATH\" "
                              "(a sandbox desk file)\n"),
                    HasSubstr("\nA request could not run: 1 problem above.\n")));
}

// A database that never answers the log-in: the probe ends within its
// bound, CRITICAL, instead of waiting for the driver's login timeout.
TEST_F(SelfCheckTest, ProbeEndsWithinItsBoundWhenTheDatabaseDoesNotAnswer) {
  StartPeer(R"({"login": "silent"})");
  // A steady clock, so a change of the system time during the run cannot distort the measured
  // span.
  const auto started = std::chrono::steady_clock::now();
  // The bound of 2 s is given for this one run and has to come back in the message below.
  const ProcessResult result =
      install.Run({"--probe"}, {{"KESTRELBATCH_PROBE_TIMEOUT_SECONDS", "2"}});
  const auto took = std::chrono::steady_clock::now() - started;
  // 2 is the status monitoring systems commonly read as CRITICAL; a failed --check ends with 1
  // instead.
  EXPECT_EQ(result.exit_code, 2) << result.output;
  EXPECT_THAT(result.output, ::testing::StartsWith("KESTRELBATCH CRITICAL - the check did not "
                                                   "finish within 2 s (does the database "
                                                   "answer?)"));
  // This run does not go through Check, so the conditions on password and log are repeated by
  // hand.
  EXPECT_THAT(result.output, Not(HasSubstr(kPeerPassword)));
  EXPECT_FALSE(fs::exists(install.LogPath())) << "--probe wrote the log";
  // Generous: the driver's own login timeout is 15 s.
  EXPECT_LT(took, std::chrono::seconds(12));
}

}  // namespace
}  // namespace kestrel::testing
