#include "platform/staged_file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>

namespace kestrel {
namespace {

TEST(StagedFileNameTest, MakesTheNameItsOwnerIsReadFrom) {
  EXPECT_EQ(StagedFileName(4242, std::string("\x00\x01\xab\xff\x10\x20\x7f\x80", 8)),
            ".kb.4242.0001abff10207f80.tmp");
  for (const uint32_t pid : {1u, 4242u, 2147483647u, 4294967295u}) {
    EXPECT_EQ(StagedFileOwner(NewStagedFileName(pid)), std::optional<uint32_t>(pid)) << pid;
  }
}

// Another account that knows the process number still cannot name the file
// before it is made: the rest of the name is drawn from the system's random
// source, afresh for every file.
TEST(StagedFileNameTest, FreshNamesCannotBeForetold) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = NewStagedFileName(4242);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\.kb\.4242\.[0-9a-f]{16}\.tmp)"))) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u);
}

// Earlier versions counted attempts; their left-over files are still swept.
TEST(StagedFileNameTest, OwnsTheNamesOfEarlierVersions) {
  EXPECT_EQ(StagedFileOwner(".kb.4242.0.tmp"), std::optional<uint32_t>(4242));
  EXPECT_EQ(StagedFileOwner(".kb.4294967295.17.tmp"), std::optional<uint32_t>(4294967295u));
}

// The sweep deletes what this rule owns: anything else in the caller's folder
// must read as no staged file.
TEST(StagedFileNameTest, OwnsOnlyTheNamesItMakes) {
  const char* const others[] = {
      ".kb.notes.tmp",
      ".kb.0.0.tmp",
      ".kb.12.tmp",
      ".kb.12..tmp",
      ".kb..3.tmp",
      ".kb.+12.0.tmp",
      ".kb.-12.0.tmp",
      ".kb.012.0.tmp",
      ".kb.12.00.tmp",
      ".kb.12.0.1.tmp",
      ".kb.12.x.tmp",
      ".kb. 12.0.tmp",
      ".kb.12.0.tmpx",
      ".kb.12.0.TMP",
      ".KB.12.0.tmp",
      "x.kb.12.0.tmp",
      ".kb.12.0.tmp ",
      ".kb.4294967296.0.tmp",
      ".kb.12.4294967296.tmp",
      ".kb..tmp",
      "",
      // Tokens of other lengths or digits.
      ".kb.12.0001abff10207f8.tmp",
      ".kb.12.0001abff10207f800.tmp",
      ".kb.12.0001ABFF10207F80.tmp",
      ".kb.12.0001abff10207g80.tmp",
  };
  for (const char* name : others) EXPECT_EQ(StagedFileOwner(name), std::nullopt) << name;
}

}  // namespace
}  // namespace kestrel
