// What the self-check learns about a file without opening it.
#include "platform/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/scoped_temp_dir.h"

namespace kestrel {
namespace {

using testing::ScopedTempDir;

TEST(InspectFileAccessTest, TellsWhyAPathCannotBeUsed) {
  const ScopedTempDir scoped("kestrel-access-");
  const std::string dir = scoped.path().string();
  std::ofstream(dir + "/plain.reg") << "x";

  const FileAccess present = InspectFileAccess(dir + "/plain.reg");
  EXPECT_TRUE(present.exists && present.regular && present.readable && present.writable);
  EXPECT_EQ(present.problem, "");

  const FileAccess missing = InspectFileAccess(dir + "/missing.reg");
  EXPECT_FALSE(missing.exists);
  EXPECT_TRUE(missing.writable);  // it can be created
  EXPECT_EQ(missing.problem, "");

  // A path through a regular file: nothing there, and the reason says so.
  const FileAccess through_file = InspectFileAccess(dir + "/plain.reg/inner.reg");
  EXPECT_FALSE(through_file.exists);
  EXPECT_FALSE(through_file.writable);
  EXPECT_EQ(through_file.problem, dir + "/plain.reg/inner.reg: Not a directory");
}

}  // namespace
}  // namespace kestrel
