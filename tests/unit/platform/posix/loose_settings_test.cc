// Who besides root and the running account may change the settings file:
// the file's and its folders' modes and owners, on the real file system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/scoped_temp_dir.h"
#include "platform/file_access.h"

namespace kestrel {
namespace {

using testing::ScopedTempDir;
using ::testing::StartsWith;

// The account files are given to. The user database must call it "nobody", because the expected
// description names the owner.
constexpr uid_t kNobody = 65534;

// <temp>/etc/Kestrelbatch.reg, with the modes (and owners) each case sets.
class LooseSettingsTest : public ::testing::Test {
 protected:
  // Sets up a file and folder that pass the check, so that each test loosens one thing and knows
  // what the finding must be. The modes are set by chmod because the umask would alter those given
  // at creation.
  void SetUp() override {
    std::filesystem::create_directory(folder_);
    std::ofstream(file_) << "REGEDIT4\r\n";
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  }

  // The order of these members matters: folder_ is built from scoped_, and file_ from folder_.
  ScopedTempDir scoped_{"kestrel-loose-"};
  const std::string folder_ = scoped_.path().string() + "/etc";
  const std::string file_ = folder_ + "/Kestrelbatch.reg";
};

TEST_F(LooseSettingsTest, WriteBitsOfTheFileAndItsFolder) {
  struct Case {
    const char* name;
    mode_t file_mode;
    mode_t folder_mode;
    bool refused;
    bool folder;  // the folder is named, not the file
  };
  // A write bit for group or others (022) is what refuses: 0660 & 022 leaves 020, while 0644 & 022
  // leaves nothing. The last row has those bits in its folder and still passes, because in a
  // sticky folder other accounts can't rename or delete a file they don't own.
  const Case cases[] = {
      {"owner only", 0600, 0755, false, false},
      {"others may read", 0644, 0755, false, false},
      {"others may write", 0622, 0755, true, false},
      {"its group may write", 0660, 0750, true, false},
      {"folder others may write", 0600, 0777, true, true},
      {"folder its group may write", 0600, 0775, true, true},
      {"sticky folder others may write, as /tmp", 0600, 01777, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(file_.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), c.folder_mode), 0);
    const std::optional<LooseSettings> loose = FindLooseSettings(file_);
    // An assertion rather than an expectation, because the lines below dereference the result.
    ASSERT_EQ(loose.has_value(), c.refused);
    if (!loose) continue;
    EXPECT_EQ(loose->folder, c.folder);
    EXPECT_EQ(loose->path, c.folder ? folder_ : file_);
    // The mode is reported as permission bits without the file type, so it equals the value given
    // to chmod.
    EXPECT_EQ(loose->mode, c.folder ? c.folder_mode : c.file_mode);
    EXPECT_FALSE(loose->foreign_owner);
  }
}

TEST_F(LooseSettingsTest, DescribedInOneLine) {
  ASSERT_EQ(::chmod(file_.c_str(), 0622), 0);
  EXPECT_EQ(DescribeLooseSettings(*FindLooseSettings(file_)),
            "settings file " + file_ + " may be written by its group or others (mode 0622)");
  // With the file tight again, the folder is the one thing left to report.
  ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  EXPECT_EQ(DescribeLooseSettings(*FindLooseSettings(file_)),
            "folder " + folder_ +
                " of the settings file may be written by its group or others "
                "(mode 0777)");
}

TEST_F(LooseSettingsTest, NothingThereIsNothingToRefuse) {
  EXPECT_FALSE(FindLooseSettings(folder_ + "/missing.reg").has_value());
}

// A link is judged by where it points and by the folder it is in: whoever may
// change that folder may point the link elsewhere.
TEST_F(LooseSettingsTest, ALinkInALooseFolderIsRefused) {
  // The link's target and the target's folder keep their passing modes from SetUp, so a finding
  // can come only from the folder that holds the link.
  const std::string open_folder = scoped_.path().string() + "/open";
  std::filesystem::create_directory(open_folder);
  ASSERT_EQ(::chmod(open_folder.c_str(), 0777), 0);
  std::filesystem::create_symlink(file_, open_folder + "/Kestrelbatch.reg");
  const std::optional<LooseSettings> loose = FindLooseSettings(open_folder + "/Kestrelbatch.reg");
  ASSERT_TRUE(loose.has_value());
  EXPECT_EQ(loose->path, open_folder);
  EXPECT_TRUE(loose->folder);
}

TEST_F(LooseSettingsTest, AnotherAccountsFileOrFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
  // The mode stays 0600, so the owner alone causes the refusal.
  ASSERT_EQ(::chown(file_.c_str(), kNobody, kNobody), 0);
  std::optional<LooseSettings> loose = FindLooseSettings(file_);
  ASSERT_TRUE(loose.has_value());
  EXPECT_TRUE(loose->foreign_owner);
  EXPECT_THAT(DescribeLooseSettings(*loose), StartsWith("settings file " + file_ +
                                                        " belongs to nobody, neither root nor this "
                                                        "account (mode 0600)"));

  // The file goes back to root, which leaves the folder's owner as the cause of the second
  // finding.
  ASSERT_EQ(::chown(file_.c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(folder_.c_str(), kNobody, kNobody), 0);
  loose = FindLooseSettings(file_);
  ASSERT_TRUE(loose.has_value());
  EXPECT_TRUE(loose->folder && loose->foreign_owner);
  EXPECT_EQ(loose->path, folder_);
}

TEST(InspectFileAccessPosixTest, OwnerModeKindAndAFolderThatMayNotBeSearched) {
  const ScopedTempDir scoped("kestrel-access-");
  const std::string dir = scoped.path().string();
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const FileAccess fifo = InspectFileAccess(dir + "/fifo");
  EXPECT_TRUE(fifo.exists);
  EXPECT_FALSE(fifo.regular);
  EXPECT_EQ(fifo.kind, "a FIFO");
  // The mode holds the permission bits alone; that this is a FIFO is told by kind.
  EXPECT_EQ(fifo.mode, 0600u);
  EXPECT_EQ(InspectFileAccess(dir).kind, "a directory");

  if (::geteuid() != 0) return;  // the rest looks as another account
  // Others must be able to search the outer folder, so that the refusal comes from "private" and
  // the problem names that folder.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  std::filesystem::create_directory(dir + "/private");
  ASSERT_EQ(::chmod((dir + "/private").c_str(), 0700), 0);
  std::ofstream(dir + "/private/x.reg") << "x";
  // The change of account can't be undone, so a child makes it and the test itself stays root.
  const pid_t child = ::fork();
  // The group is changed first, since after setuid the process may no longer do so. The child
  // answers by exit code: 2 if the change failed, 1 for a wrong finding, 0 for the right one. It
  // leaves by _exit, so its copy of scoped is not destroyed.
  if (child == 0) {
    // As nobody the private folder hides whether the file is there.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    // A folder that can't be searched sets blocked, which tells "can't know" from a plain missing
    // file; exists is false in both cases.
    const FileAccess hidden = InspectFileAccess(dir + "/private/x.reg");
    const bool told =
        hidden.blocked && !hidden.exists && hidden.problem == dir + "/private: Permission denied";
    ::_exit(told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kestrel
