// How an installation's scramble key is drawn and put in place.
#include "login/scramble_key_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/file_text.h"
#include "common/scoped_temp_dir.h"
#include "login/scramble_text.h"
#include "platform/posix/posix_file_system.h"
#include "platform/run_error.h"

namespace kestrel::login {
namespace {

// A random source that hands out `bytes` in the pieces asked for, then nothing.
RandomBytes Scripted(std::string bytes) {
  return [bytes = std::move(bytes), at = size_t{0}](size_t count) mutable {
    std::string piece = bytes.substr(std::min(at, bytes.size()), count);
    at += piece.size();
    return piece;
  };
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(NewScrambleKey, DrawsEachCharacterFromItsRandomByte) {
  const size_t choices = kNewScrambleKeyCharacters.size();
  struct Case {
    const char* name;
    std::string random;
    std::string key;
  } cases[] = {
      {"byte 0 is the first character", std::string(16, '\0'), "AAAAAAAA"},
      {"a byte counts modulo the set", Bytes({1, 2, 3, 4, 5, 6, 7, int(choices) + 1}), "BCDEFGHB"},
      // 255 lies above the last whole round of the set: drawn again, not
      // taken as a character (which would favour the first ones).
      {"unfair bytes are drawn again", std::string(16, '\xFF') + std::string(8, '\x1A'),
       "aaaaaaaa"},
      {"no random bytes, no key", "", ""},
      {"too few random bytes, no key", std::string(5, '\0'), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NewScrambleKey(Scripted(c.random)), c.key) << c.name;
  }
}

TEST(NewScrambleKey, EveryCharacterIsEquallyLikelyAndMakesAValidKey) {
  // Every byte value once, over and over: each character must come equally
  // often, and every key be a key the dialog accepts.
  std::string every_byte;
  for (int round = 0; round < 8; ++round)
    for (int value = 0; value < 256; ++value) every_byte += static_cast<char>(value);
  const RandomBytes random = Scripted(every_byte);
  std::map<char, int> seen;
  for (std::string key; !(key = NewScrambleKey(random)).empty();) {
    EXPECT_TRUE(IsValidScrambleKey(key)) << key;
    for (char c : key) ++seen[c];
  }
  ASSERT_EQ(seen.size(), kNewScrambleKeyCharacters.size());
  for (const auto& [character, count] : seen)
    EXPECT_EQ(count, seen.begin()->second) << "character " << character;
}

TEST(NewScrambleKey, CharactersNeedNoQuoting) {
  for (char c : kNewScrambleKeyCharacters)
    EXPECT_EQ(std::string_view(" \"'`\\&<>^|$;").find(c), std::string_view::npos) << c;
}

class MakeScrambleKeyFileTest : public ::testing::Test {
 protected:
  testing::ScopedTempDir dir_;
  PosixFileSystem files_;
};

TEST_F(MakeScrambleKeyFileTest, PutsTheKeyInPlaceAsOneLine) {
  const std::string path = dir_.File("KestrelLogin.key");
  EXPECT_EQ(MakeScrambleKeyFile(files_, path, "K3y!@#x~", "\r\n"), KeyFileMade::kMade);
  EXPECT_EQ(testing::ReadFileText(path), "K3y!@#x~\r\n");
  EXPECT_EQ(ReadScrambleKeyFile(path), "K3y!@#x~");
  // Only the key is left in the folder: the staged file became it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(MakeScrambleKeyFileTest, NeverChangesWhatIsThere) {
  // Passwords saved with an existing key must keep reading, and anything
  // else at the path is not this tool's to replace.
  const std::string path = dir_.File("KestrelLogin.key");
  for (const std::string existing : {"OLDKEY12\n", "not a key at all", ""}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << existing;
    EXPECT_EQ(MakeScrambleKeyFile(files_, path, "NEWKEY34", "\n"), KeyFileMade::kKept);
    EXPECT_EQ(testing::ReadFileText(path), existing);
  }
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_EQ(MakeScrambleKeyFile(files_, path, "NEWKEY34", "\n"), KeyFileMade::kKept);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(MakeScrambleKeyFileTest, FailsWithNothingLeftBehind) {
  struct Case {
    const char* name;
    std::string path;
    std::string key;
    int32_t number;
  } cases[] = {
      {"a key that is no key", dir_.File("KestrelLogin.key"), "short", kInvalidProcedureCall},
      {"a folder that is not there", dir_.File("missing/KestrelLogin.key"), "GOODKEY1",
       kPathNotFound},
  };
  for (const Case& c : cases) {
    try {
      MakeScrambleKeyFile(files_, c.path, c.key, "\n");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), c.number) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << c.name;
  }
}

}  // namespace
}  // namespace kestrel::login
