/*
 * Checks PBKDF2 with HMAC-SHA-256 against known keys, its empty result when there is nothing to
 * derive, and the system's random bytes. Derived keys are raw bytes, so they are compared as
 * hexadecimal text, two digits to a byte.
 */
#include "platform/cryptography.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

using namespace std::string_literals;

// Reading each byte as unsigned char keeps the shift from giving a negative index where char is
// signed. The high half goes first: 0x4d becomes "4d".
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

// password and salt are std::string so that they carry their own length: "pass\0word"s is nine
// bytes, where a plain C string would end after four.
struct DerivationCase {
  const char* label;
  std::string password;
  std::string salt;
  int iterations;
  size_t key_length;
  const char* key;
};

TEST(Pbkdf2HmacSha256Test, MatchesPublishedVectors) {
  // One SHA-256 block gives 32 bytes. A length of 64 takes two full blocks, 40 takes one and the
  // first 8 bytes of the next, and 16 cuts the first block short.
  const DerivationCase cases[] = {
      // RFC 7914, section 11: two blocks of output.
      {"rfc 7914, 1 round", "passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"rfc 7914, 80000 rounds", "Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      // The RFC 6070 inputs with SHA-256, as published for it.
      {"1 round", "password", "salt", 1, 32,
       "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"2 rounds", "password", "salt", 2, 32,
       "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"4096 rounds", "password", "salt", 4096, 32,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"long inputs, partial second block", "passwordPASSWORDpassword",
       "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {"NUL bytes inside", "pass\0word"s, "sa\0lt"s, 4096, 16, "89b69d0516f829893c696226650a8687"},
      // Keys HMAC treats specially: none at all, and one longer than a block
      // (hashed first). Values from Python's hashlib.pbkdf2_hmac.
      {"empty password", "", "salt", 1, 32,
       "f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7"},
      {"empty password and salt", "", "", 1, 32,
       "f7ce0b653d2d72a4108cf5abe912ffdd777616dbbb27a70e8204f3ae2d0f6fad"},
      {"password longer than a block", std::string(100, 'x'), "salt", 1, 32,
       "445214ff04060a45c081c11836f93b2a2ca78b19201b25d143c547e85eb1a88f"},
  };
  for (const DerivationCase& c : cases) {
    EXPECT_EQ(Hex(Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.key_length)), c.key)
        << c.label;
  }
}

TEST(Pbkdf2HmacSha256Test, DerivesNothingWithoutRoundsOrLength) {
  EXPECT_EQ(Pbkdf2HmacSha256("password", "salt", 0, 32), "");
  EXPECT_EQ(Pbkdf2HmacSha256("password", "salt", -1, 32), "");
  EXPECT_EQ(Pbkdf2HmacSha256("password", "salt", 1, 0), "");
}

TEST(SystemRandomBytesTest, GivesTheCountAskedForAndNewBytesEachTime) {
  EXPECT_EQ(SystemRandomBytes(0), "");
  // Two honest draws of 32 bytes practically never match, so comparing them does not make the test
  // flaky. The comparison with zeros catches a buffer that was sized but not filled.
  const std::string first = SystemRandomBytes(32);
  const std::string second = SystemRandomBytes(32);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(second.size(), 32u);
  EXPECT_NE(first, second);
  EXPECT_NE(first, std::string(32, '\0'));
}

}  // namespace
}  // namespace kestrel
