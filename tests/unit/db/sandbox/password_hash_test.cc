/*
 * Checks HashPassword and VerifyPassword against each other and against stored strings written out
 * by hand. A stored hash is one text parted by '$': the scheme name, the count of rounds, the salt
 * in hex and the derived key in hex. The fixed strings pin that format, so a change of layout
 * fails here, while hashes made on the spot cover the round trip and salting.
 */
#include "db/sandbox/password_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel::db::sandbox {
namespace {

// Hashes as earlier releases wrote them into desk files: every desk file made
// since must keep opening with the same passwords.
TEST(PasswordHashTest, VerifiesHashesOfExistingDesks) {
  struct Case {
    const char* label;
    const char* password;
    const char* stored;
  };
  const Case cases[] = {
      {"database login of a created desk", "Kestrel login 1",
       "pbkdf2-sha256$2000$70d4e76f1c33d02c17f93f1f93a402b6$"
       "6953445082772f67a656479f606e908bb878cb0a9a3eec10153ad3e13178b838"},
      {"desk user, UTF-8 password", "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC",
       "pbkdf2-sha256$2000$944e774c4cceba1b3cb1851ee9597703$"
       "36a541d1630e4bc57369885917e517555671e4201b010936621f0da3d13eeb17"},
      // Fixed salt "salt" and one round: the published PBKDF2 vector.
      {"hand-made, one round", "password",
       "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VerifyPassword(c.password, c.stored)) << c.label;
    // One added space must be enough to fail, which catches a check that trims its input or
    // compares a prefix.
    EXPECT_FALSE(VerifyPassword(std::string(c.password) + " ", c.stored)) << c.label;
  }
}

TEST(PasswordHashTest, VerifiesOnlyTheRightPassword) {
  const std::string stored = HashPassword("s3cret pass");
  EXPECT_TRUE(VerifyPassword("s3cret pass", stored));
  EXPECT_FALSE(VerifyPassword("s3cret pasS", stored));
  EXPECT_FALSE(VerifyPassword("", stored));
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
  // test.
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
}

TEST(PasswordHashTest, SaltsEveryHash) { EXPECT_NE(HashPassword("same"), HashPassword("same")); }

TEST(PasswordHashTest, MalformedStoredHashNeverMatches) {
  // Every bad string is tried with the password "pw". The last is this very hash cut before its
  // final '$', so the key alone is missing.
  const std::string good = HashPassword("pw", 3);
  const std::string bad[] = {
      "",
      "pw",
      "sha1$3$00$00",
      "pbkdf2-sha256$0$00$00",
      "pbkdf2-sha256$x$00$00",
      "pbkdf2-sha256$3$zz$00",
      "pbkdf2-sha256$3$00$",
      good.substr(0, good.rfind('$')),
  };
  for (const std::string& stored : bad) EXPECT_FALSE(VerifyPassword("pw", stored)) << stored;
}

}  // namespace
}  // namespace kestrel::db::sandbox
