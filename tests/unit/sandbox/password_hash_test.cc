/*
 * Checks password storage from the bottom up: the SHA-256 digest, the PBKDF2 derivation, then the
 * stored text that HashPassword makes and VerifyPassword reads. That text carries what a later
 * check needs, since VerifyPassword gets nothing but the password and the text.
 */
#include "db/sandbox/password_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "db/sandbox/sha256.h"

namespace kestrel::db::sandbox {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, because a negative char would index outside the digits; byte 0xE3 gives 14 and 3, so
  // "e3".
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

std::string Hex(const Sha256::Digest& d) {
  return Hex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

TEST(Sha256Test, MatchesPublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the padding no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Names a failing input by its size, as printing the million letters would swamp the output.
  for (const Case& c : cases) EXPECT_EQ(Hex(Sha256::Of(c.input)), c.digest) << c.input.size();
}

TEST(Sha256Test, IncrementalUpdatesEqualOneUpdate) {
  const std::string text(200, 'x');
  Sha256 h;
  // Pieces of 7 do not divide the 64-byte block, so some straddle its edge: the tenth covers bytes
  // 63 to 69. The last piece is 4 bytes.
  for (size_t i = 0; i < text.size(); i += 7) h.Update(std::string_view(text).substr(i, 7));
  EXPECT_EQ(h.Finish(), Sha256::Of(text));
}

// Asking for 64 bytes takes two 32-byte SHA-256 outputs, so joining blocks is covered too.
TEST(Pbkdf2Test, MatchesRfc7914Vectors) {
  EXPECT_EQ(Hex(Pbkdf2HmacSha256("passwd", "salt", 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  EXPECT_EQ(Hex(Pbkdf2HmacSha256("Password", "NaCl", 80000, 64)),
            "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
            "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

TEST(PasswordHashTest, VerifiesOnlyTheRightPassword) {
  const std::string stored = HashPassword("s3cret pass");
  EXPECT_TRUE(VerifyPassword("s3cret pass", stored));
  EXPECT_FALSE(VerifyPassword("s3cret pasS", stored));
  EXPECT_FALSE(VerifyPassword("", stored));
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
}

// Equal passwords give different texts, so a password must be checked with VerifyPassword, never
// by comparing hashes.
TEST(PasswordHashTest, SaltsEveryHash) {
  EXPECT_NE(HashPassword("same"), HashPassword("same"));
}

TEST(PasswordHashTest, MalformedStoredHashNeverMatches) {
  // A count of 3 keeps this quick. The last case below cuts off its final field.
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
