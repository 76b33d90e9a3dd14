// What the self-check learns about a file without opening it.
#include "platform/file_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/scoped_temp_dir.h"
#include "platform/run_error.h"

namespace kestrel {
namespace {

using testing::ScopedTempDir;
using ::testing::StartsWith;

TEST(InspectFileAccessTest, TellsWhyAPathCannotBeUsed) {
  const ScopedTempDir scoped("kestrel-access-");
  const std::string dir = scoped.path().string();
  std::ofstream(dir + "/plain.reg") << "x";

  const FileAccess present = InspectFileAccess(dir + "/plain.reg");
  EXPECT_TRUE(present.exists && present.regular && present.readable && present.writable);
  EXPECT_EQ(present.problem, "");

  const FileAccess folder = InspectFileAccess(dir);
  EXPECT_TRUE(folder.exists && folder.readable);
  EXPECT_FALSE(folder.regular);
  EXPECT_EQ(folder.problem, "");

  const FileAccess missing = InspectFileAccess(dir + "/missing.reg");
  EXPECT_FALSE(missing.exists);
  EXPECT_TRUE(missing.writable);  // it can be created
  EXPECT_EQ(missing.problem, "");

  // In a folder that is not there: the folder is named as the reason.
  const FileAccess no_folder = InspectFileAccess(dir + "/absent/missing.reg");
  EXPECT_FALSE(no_folder.exists || no_folder.writable);
  EXPECT_THAT(no_folder.problem, StartsWith(dir + "/absent: "));

  // A path through a regular file: nothing there, and the reason says so.
  const FileAccess through_file = InspectFileAccess(dir + "/plain.reg/inner.reg");
  EXPECT_FALSE(through_file.exists || through_file.writable);
  EXPECT_THAT(through_file.problem, StartsWith(dir + "/plain.reg"));
#ifndef _WIN32
  EXPECT_EQ(through_file.problem, dir + "/plain.reg/inner.reg: Not a directory");
#endif
}

// A refused creation names the path and the system's words, on every platform.
TEST(CreateOwnerOnlyFileTest, CreatesANewFileAndRefusesAnythingElse) {
  const ScopedTempDir scoped("kestrel-owner-only-");
  const std::string dir = scoped.path().string();
  CreateOwnerOnlyFile(dir + "/desk.db");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/desk.db"));
  EXPECT_EQ(std::filesystem::file_size(dir + "/desk.db"), 0u);

  const struct {
    std::string path;
    int32_t number;
  } refused[] = {
      {dir + "/desk.db", kPathFileAccessError},  // already there
      {dir + "/absent/desk.db", kPathNotFound},  // no such folder
  };
  for (const auto& [path, number] : refused) {
    try {
      CreateOwnerOnlyFile(path);
      ADD_FAILURE() << path << " was created";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), number) << path;
      EXPECT_THAT(error.context(), StartsWith(path + ": ")) << path;
      EXPECT_GT(error.context().size(), path.size() + 2) << path;
    }
  }
}

}  // namespace
}  // namespace kestrel
