// The rights a new desk file gets on POSIX, whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "db/sandbox/sandbox_desk_fixture.h"

namespace kestrel::db::sandbox::testing {
namespace {

using SandboxOpenTest = SandboxDeskTest;

// The desk holds password hashes: the file and its -wal and -shm companions
// are its owner's alone, whatever the umask says.
TEST_F(SandboxOpenTest, ANewDeskIsReadableByItsOwnerOnly) {
  namespace fs = std::filesystem;
  for (const ::mode_t mask : {::mode_t{0}, ::mode_t{022}, ::mode_t{0277}}) {
    const ::mode_t previous = ::umask(mask);
    const fs::path path =
        fs::path(ProgramDirectory()) / ("private-" + std::to_string(mask) + ".sqlite");
    auto desk = DeskFile::CreateNew(path.string());
    ::umask(previous);
    desk->Run("INSERT INTO desk_settings (name, value) VALUES ('touched', '1')");  // WAL in use
    for (const std::string suffix : {"", "-wal", "-shm"}) {
      const fs::path file = path.string() + suffix;
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
          << file << " under umask " << mask;
    }
  }
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
