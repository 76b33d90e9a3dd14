#include "platform/staged_file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrel {
namespace {

TEST(StagedFileNameTest, MakesTheNameItsOwnerIsReadFrom) {
  EXPECT_EQ(StagedFileName(4242, 0), ".kb.4242.0.tmp");
  EXPECT_EQ(StagedFileName(4294967295u, 17), ".kb.4294967295.17.tmp");
  for (const uint32_t pid : {1u, 4242u, 2147483647u, 4294967295u}) {
    EXPECT_EQ(StagedFileOwner(StagedFileName(pid, 3)), std::optional<uint32_t>(pid)) << pid;
  }
}

// The sweep deletes what this rule owns: anything else in the caller's folder
// must read as no staged file.
TEST(StagedFileNameTest, OwnsOnlyTheNamesItMakes) {
  const char* const others[] = {
      ".kb.notes.tmp",  ".kb.0.0.tmp",    ".kb.12.tmp",    ".kb.12..tmp",
      ".kb..3.tmp",     ".kb.+12.0.tmp",  ".kb.-12.0.tmp", ".kb.012.0.tmp",
      ".kb.12.00.tmp",  ".kb.12.0.1.tmp", ".kb.12.x.tmp",  ".kb. 12.0.tmp",
      ".kb.12.0.tmpx",  ".kb.12.0.TMP",   ".KB.12.0.tmp",  "x.kb.12.0.tmp",
      ".kb.12.0.tmp ",  ".kb.4294967296.0.tmp",           ".kb.12.4294967296.tmp",
      ".kb..tmp",       "",
  };
  for (const char* name : others) EXPECT_EQ(StagedFileOwner(name), std::nullopt) << name;
}

}  // namespace
}  // namespace kestrel
