// A settings file that someone besides root and the run's account may change
// is refused before anything is sent: the run answers that the login
// information is missing and its log says why, never the password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/batch_run.h"
#include "support/desk_requests.h"

namespace kestrel::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class LooseSettingsRunTest : public SandboxInstallTest {
 protected:
  void SetUp() override {
    if (TestingWindowsBuild()) GTEST_SKIP() << "on Windows the settings are the registry";
    SandboxInstallTest::SetUp();
  }
};

TEST_F(LooseSettingsRunTest, RefusedBeforeAnythingIsSentAndTheLogSaysWhy) {
  const std::string file = install.bin() + "/Kestrelbatch.reg";
  struct Case {
    const char* name;
    std::function<void()> loosen;
    std::string why;  // the log's extra line
    bool needs_root;
  };
  const Case cases[] = {
      {"others may append to the file",
       [&] { fs::permissions(file, fs::perms::others_write, fs::perm_options::add); },
       "Login settings not read: settings file " + file +
           " may be written by its group or others (mode 0646).",
       false},
      {"its group may write the folder",
       [&] { fs::permissions(install.bin(), fs::perms::group_write, fs::perm_options::add); },
       "Login settings not read: folder " + install.bin() +
           " of the settings file may be written by its group or others (mode 0775).",
       false},
      {"another account owns the file", [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
       "Login settings not read: settings file " + file +
           " belongs to nobody, neither root nor this account (mode 0644).",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    install.WriteRegistry(BatchInstall::kDeskLogin, BatchInstall::kDeskLoginPassword,
                          "sandbox:desk.sqlite");
    c.loosen();
    fs::remove(install.LogPath());
    EXPECT_EQ(Answer("req42", EnumRequest()),
              "REQUEST_RETURN_CODE|1|1|50002\r\n"
              "REQUEST_ERROR_MSG|1|1|Some or all database login information is missing.\r\n");
    EXPECT_THAT(
        install.LogMessages(),
        ElementsAre("Kestrelbatch.exe started.", "GetFromRegistry() called.",
                    "UserId := ", "Password := ", "Server := ", c.why,
                    "ConnectToDatabase() called.", "UserId := ", "Password := ", "Server := ",
                    "Some or all database login information is missing.|UserId := |Server Name := ",
                    "WriteOutputFile() called."));
    EXPECT_THAT(ReadFileText(install.LogPath()), Not(HasSubstr(BatchInstall::kDeskLoginPassword)));
    fs::permissions(install.bin(), fs::perms::group_write, fs::perm_options::remove);
    fs::remove(file);
  }
}

// A sticky folder that everyone may write, as /tmp: only an entry's owner may
// rename or remove it there, so the file in it is the account's own.
TEST_F(LooseSettingsRunTest, AStickyFolderOthersMayWriteIsAccepted) {
  fs::permissions(install.bin(), fs::perms::all | fs::perms::sticky_bit);
  EXPECT_THAT(Answer("req42", EnumRequest()), HasSubstr("REQUEST_RETURN_CODE|1|1|0\r\n"));
  EXPECT_THAT(install.LogMessages(), Not(Contains(HasSubstr("Login settings not read"))));
}

}  // namespace
}  // namespace kestrel::e2e
