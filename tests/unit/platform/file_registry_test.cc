/*
 * Checks a read-only registry that answers the Windows-style open, query and close calls from the
 * text of a registry export. Most tests put text into file_, open a key and query it; the text is
 * fetched through a callback when a key is opened, not when a value is queried. A second, optional
 * callback can refuse access by returning a reason, and a once-per-run mode keeps the first answer
 * of both. The remaining tests use real files to check the size cap and the permission check, and
 * parse an export directly to see its key names.
 */
#include "platform/file_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/scoped_temp_dir.h"

namespace kestrel {
namespace {

using namespace std::string_literals;
using testing::ScopedTempDir;

// The path below the root. The root is passed separately when opening, and written in front of the
// path when file text is built.
constexpr char kDbKey[] = "Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB";
// This mask, kKeyWrite and kKeyAllAccess all contain the 0x0002 bit for setting values, which is
// enough to have an open refused.
constexpr uint32_t kAllAccessOfTheOldCode = 0x3F;
constexpr uint32_t kKeyWow64_64Key = 0x0100;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kKeyAllAccess = 0xF003F;

// A registry over file text the test sets, counting how often it is read.
class FileRegistryTest : public ::testing::Test {
 protected:
  // Fatal assertions cannot be used in a function that returns a value, so a failed open is
  // recorded and the test goes on with handle 0, whose queries then fail as invalid. Each
  // successful call yields another handle.
  RegistryKey OpenDbKey() {
    RegistryKey key = 0;
    EXPECT_EQ(registry_.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorSuccess);
    EXPECT_NE(key, 0u);
    return key;
  }

  // The values must bring their own line ends. The tests use both bare newlines and CRLF there,
  // below a header that ends in CRLF.
  void SetDbValues(const std::string& header, const std::string& values) {
    file_ = header + "\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kDbKey + "]\r\n" + values;
  }

  // No value means that the file cannot be read, which differs from an empty file.
  std::optional<std::string> file_;
  int reads_ = 0;
  // The callback looks at file_ when it is called, so a test can change the text after the
  // registry is built and the next open sees it.
  FileRegistry registry_{[this] {
    ++reads_;
    return file_;
  }};
};

struct StoredValueCase {
  const char* name;
  uint32_t type;
  std::string bytes;  // what a read yields; its length is the reported size
};

TEST_F(FileRegistryTest, SizeQueryThenReadYieldsTypeSizeAndBytes) {
  // A quoted string gets a NUL when read, but hex data comes back as it is written: "NoNul" yields
  // just two bytes and "NoBytes" none. The dword 0000002a is stored low byte first, as 2a 00 00
  // 00.
  SetDbValues("REGEDIT4",
              "\"User\"=\"sa\"\n\"Empty\"=\"\"\n\"NoBytes\"=hex(1):\n\"NoNul\"=hex(1):41,42\n"
              "\"Count\"=dword:0000002a\n\"Server\"=hex(2):64,62,00\n\"Bin\"=hex:00,ff\n"
              "\"Multi\"=hex(7):61,00,00\n");
  const StoredValueCase cases[] = {
      {"User", kRegSz, "sa\0"s},
      {"Empty", kRegSz, "\0"s},
      {"NoBytes", kRegSz, ""},
      {"NoNul", kRegSz, "AB"},
      {"Count", kRegDword, "\x2a\0\0\0"s},
      {"Server", kRegExpandSz, "db\0"s},
      {"Bin", kRegBinary, "\x00\xff"s},
      {"Multi", kRegMultiSz, "a\0\0"s},
  };
  const RegistryKey key = OpenDbKey();
  for (const StoredValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The odd starting values show that the call sets both results. With no buffer the incoming
    // size is not taken as a capacity.
    uint32_t type = 99;
    uint32_t size = 12345;
    ASSERT_EQ(registry_.QueryValueEx(key, c.name, &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.bytes.size());

    // The 0x7f filling makes a byte that was not copied visible, and type is reset so that the
    // second call has to set it again. size now goes in as the capacity and comes back as the
    // number of bytes copied.
    std::string buffer(size, '\x7f');
    type = 99;
    ASSERT_EQ(registry_.QueryValueEx(key, c.name, &type, reinterpret_cast<uint8_t*>(buffer.data()),
                                     &size),
              kErrorSuccess);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(buffer, c.bytes);
  }
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);
}

TEST_F(FileRegistryTest, Version5TextIsSizedAfterConversionToUtf8) {
  // In this format hex(2) holds UTF-16 with the low byte first, so 25,00 is "%" and e9,00 is
  // U+00E9. The REGEDIT4 text of the test above holds single bytes instead.
  SetDbValues("Windows Registry Editor Version 5.00",
              "\"Server\"=hex(2):25,00,53,00,25,00,e9,00,00,00\r\n");
  const RegistryKey key = OpenDbKey();
  uint32_t type = 0;
  uint32_t size = 0;
  ASSERT_EQ(registry_.QueryValueEx(key, "server", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegExpandSz);
  EXPECT_EQ(size, 6u);  // "%S%" + two bytes of U+00E9 + NUL, not the 10 UTF-16 bytes
}

TEST_F(FileRegistryTest, SmallBufferGivesMoreDataAndTheNeededSize) {
  SetDbValues("REGEDIT4", "\"Password\"=\"secret\"\n");
  const RegistryKey key = OpenDbKey();
  uint8_t buffer[16] = {};
  uint32_t type = 0;
  // The array really has 16 bytes; only the stated capacity is too small, so the test itself
  // cannot overrun.
  uint32_t size = 6;  // one short of "secret" + NUL
  EXPECT_EQ(registry_.QueryValueEx(key, "Password", &type, buffer, &size), kErrorMoreData);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(type, kRegSz);

  // size must be set again, since the failed call left 7 in it, which would test an exact fit
  // instead of a larger buffer.
  size = sizeof buffer;  // larger than needed: the bytes copied come back
  EXPECT_EQ(registry_.QueryValueEx(key, "Password", nullptr, buffer, &size), kErrorSuccess);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "secret\0"s);
}

TEST_F(FileRegistryTest, TypeAloneCanBeAsked) {
  SetDbValues("REGEDIT4", "\"Count\"=dword:00000001\n");
  const RegistryKey key = OpenDbKey();
  uint32_t type = 0;
  // With neither a buffer nor a size the call still succeeds and reports the type.
  EXPECT_EQ(registry_.QueryValueEx(key, "Count", &type, nullptr, nullptr), kErrorSuccess);
  EXPECT_EQ(type, kRegDword);
}

TEST_F(FileRegistryTest, MissingFileMalformedFileAndMissingKeyReadAsNotFound) {
  const std::string good_key = "[HKEY_LOCAL_MACHINE\\"s + kDbKey + "]\n";
  // The unclosed quote stands after a good key line, yet the key is not found: one bad line
  // discards the whole file. The last row has the right path under the wrong root.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"no file", std::nullopt},
      {"malformed file", "REGEDIT4\n" + good_key + "\"User\"=\"sa\n"},
      {"no header", good_key},
      {"other key", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n"},
      {"other root", "REGEDIT4\n[HKEY_CURRENT_USER\\"s + kDbKey + "]\n"},
  };
  for (const auto& [label, file] : cases) {
    SCOPED_TRACE(label);
    file_ = file;
    RegistryKey key = 77;
    EXPECT_EQ(registry_.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key),
              kErrorFileNotFound);
    EXPECT_EQ(key, 77u);  // left unchanged on failure
  }
}

TEST_F(FileRegistryTest, MissingValueIsNotFound) {
  SetDbValues("REGEDIT4", "\"User\"=\"sa\"\n");
  const RegistryKey key = OpenDbKey();
  // A failed lookup leaves the caller's size alone, so 5 must survive.
  uint32_t size = 5;
  EXPECT_EQ(registry_.QueryValueEx(key, "Server", nullptr, nullptr, &size), kErrorFileNotFound);
  EXPECT_EQ(size, 5u);
}

TEST_F(FileRegistryTest, OnlyReadAccessIsGranted) {
  SetDbValues("REGEDIT4", "\"User\"=\"sa\"\n");
  // The 64-bit view flag asks for no extra right and is accepted. Adding the single bit 0x0002 to
  // a read mask that is granted by itself turns success into a refusal.
  const std::pair<uint32_t, int32_t> cases[] = {
      {kKeyRead, kErrorSuccess},
      {kKeyRead | kKeyWow64_64Key, kErrorSuccess},
      {0x0001, kErrorSuccess},  // KEY_QUERY_VALUE alone
      {kAllAccessOfTheOldCode, kErrorAccessDenied},
      {kKeyWrite, kErrorAccessDenied},
      {kKeyAllAccess, kErrorAccessDenied},
      {kKeyRead | 0x0002, kErrorAccessDenied},  // plus KEY_SET_VALUE
  };
  for (const auto& [access, status] : cases) {
    SCOPED_TRACE(access);
    RegistryKey key = 0;
    EXPECT_EQ(registry_.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, access, &key), status);
    // A handle is given out exactly when the open succeeds; otherwise key keeps its 0.
    EXPECT_EQ(key != 0, status == kErrorSuccess);
  }
}

TEST_F(FileRegistryTest, KeyOpenedWithoutQueryRightCannotBeQueried) {
  SetDbValues("REGEDIT4", "\"User\"=\"sa\"\n");
  RegistryKey key = 0;
  // 0x0008 is the right to list subkeys. It is a read right, so the open succeeds, but the handle
  // remembers that the query right was not asked for.
  ASSERT_EQ(registry_.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, 0x0008, &key), kErrorSuccess);
  uint32_t size = 0;
  EXPECT_EQ(registry_.QueryValueEx(key, "User", nullptr, nullptr, &size), kErrorAccessDenied);
}

TEST_F(FileRegistryTest, UnknownAndClosedHandlesAreInvalid) {
  // The value does exist in the text, so the errors below come from the handles and not from
  // missing data.
  SetDbValues("REGEDIT4", "\"User\"=\"sa\"\n");
  uint32_t size = 0;
  EXPECT_EQ(registry_.QueryValueEx(0, "User", nullptr, nullptr, &size), kErrorInvalidHandle);
  EXPECT_EQ(registry_.QueryValueEx(4242, "User", nullptr, nullptr, &size), kErrorInvalidHandle);
  EXPECT_EQ(registry_.CloseKey(0), kErrorInvalidHandle);
  EXPECT_EQ(registry_.CloseKey(4242), kErrorInvalidHandle);

  // Closing ends the handle for good: a query, a second close and an open below it are all
  // refused.
  const RegistryKey key = OpenDbKey();
  EXPECT_EQ(registry_.CloseKey(key), kErrorSuccess);
  EXPECT_EQ(registry_.QueryValueEx(key, "User", nullptr, nullptr, &size), kErrorInvalidHandle);
  EXPECT_EQ(registry_.CloseKey(key), kErrorInvalidHandle);

  RegistryKey child = 0;
  EXPECT_EQ(registry_.OpenKeyEx(key, "", 0, kKeyRead, &child), kErrorInvalidHandle);
}

TEST_F(FileRegistryTest, EachOpenReadsTheFileAnewAndGetsItsOwnHandle) {
  SetDbValues("REGEDIT4", "\"User\"=\"old\"\n");
  const RegistryKey first = OpenDbKey();
  SetDbValues("REGEDIT4", "\"User\"=\"newer\"\n");
  const RegistryKey second = OpenDbKey();
  EXPECT_EQ(reads_, 2);
  EXPECT_NE(first, second);

  // The sizes tell the versions apart: "old" and its NUL take 4 bytes, "newer" and its NUL take 6.
  uint32_t size = 0;
  EXPECT_EQ(registry_.QueryValueEx(first, "User", nullptr, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 4u);  // an open key keeps what was read when it opened
  EXPECT_EQ(registry_.QueryValueEx(second, "User", nullptr, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 6u);

  file_.reset();  // the file vanishes: the next open fails, open keys still answer
  RegistryKey third = 0;
  EXPECT_EQ(registry_.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &third),
            kErrorFileNotFound);
  EXPECT_EQ(registry_.QueryValueEx(second, "User", nullptr, nullptr, &size), kErrorSuccess);
}

TEST_F(FileRegistryTest, OpensBelowAnOpenKeyAndIgnoresAsciiCase) {
  SetDbValues("REGEDIT4", "\"User\"=\"sa\"\n");
  // The text has no line for this key itself, only for the deeper one, yet it opens as a parent.
  // It has no values of its own, so the query for "User" on it at the end finds nothing.
  RegistryKey software = 0;
  ASSERT_EQ(registry_.OpenKeyEx(kHkeyLocalMachine, "SOFTWARE\\larkmoor software, inc.", 0, kKeyRead,
                                &software),
            kErrorSuccess);
  RegistryKey db = 0;
  ASSERT_EQ(registry_.OpenKeyEx(software, "Pellanor\\1.0\\Settings\\db", 0, kKeyRead, &db),
            kErrorSuccess);
  uint32_t size = 0;
  EXPECT_EQ(registry_.QueryValueEx(db, "USER", nullptr, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(registry_.QueryValueEx(software, "User", nullptr, nullptr, &size), kErrorFileNotFound);
}

TEST_F(FileRegistryTest, PredefinedKeysCloseWithoutError) {
  // The root was never opened through this registry, but closing it succeeds, unlike closing an
  // unknown handle.
  EXPECT_EQ(registry_.CloseKey(kHkeyLocalMachine), kErrorSuccess);
}

// ReadRegistryFile against real files in a private temporary directory.
class RegistryFileReadingTest : public ::testing::Test {
 protected:
  // Binary mode keeps CRLF and NUL bytes as given on every platform. The temporary stream is
  // closed at the end of its statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // dir_ refers into scoped_, so scoped_ must stay declared first: members are initialized in the
  // order of declaration.
  ScopedTempDir scoped_{"kestrel-registry-"};
  const std::filesystem::path& dir_ = scoped_.path();
};

TEST_F(RegistryFileReadingTest, ReadsRegularFilesUpToTheCap) {
  // The reader returns raw bytes without parsing them, the NUL inside included. An empty file
  // gives an empty string, not a missing one.
  const std::string bytes = "REGEDIT4\r\n[HKLM\\S]\r\n\"U\"=\"\0\"\r\n"s;
  EXPECT_EQ(ReadRegistryFile(Write("small.reg", bytes)), bytes);
  EXPECT_EQ(ReadRegistryFile(Write("empty.reg", "")), "");
  // A file of exactly the cap is read whole; one byte more and nothing is returned, not a
  // shortened text.
  EXPECT_EQ(ReadRegistryFile(Write("cap.reg", std::string(kMaxRegistryFileBytes, ';')))->size(),
            kMaxRegistryFileBytes);
  EXPECT_EQ(ReadRegistryFile(Write("huge.reg", std::string(kMaxRegistryFileBytes + 1, ';'))),
            std::nullopt);
  EXPECT_EQ(ReadRegistryFile((dir_ / "missing.reg").string()), std::nullopt);
  EXPECT_EQ(ReadRegistryFile(dir_.string()), std::nullopt);  // a directory
}

TEST_F(RegistryFileReadingTest, FileRegistryReadsTheFileAtItsPath) {
  const std::string path = Write(
      "Kestrelbatch.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\"s + kDbKey + "]\n\"Server\"=\"db1\"\n");
  FileRegistry registry(path);
  RegistryKey key = 0;
  ASSERT_EQ(registry.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorSuccess);
  char buffer[8] = {};
  uint32_t size = sizeof buffer;
  ASSERT_EQ(
      registry.QueryValueEx(key, "Server", nullptr, reinterpret_cast<uint8_t*>(buffer), &size),
      kErrorSuccess);
  EXPECT_EQ(std::string(buffer, size), "db1\0"s);

  // Without the once-per-run mode the file is read again at each open, so its removal shows at
  // once.
  std::filesystem::remove(path);
  EXPECT_EQ(registry.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorFileNotFound);
}

#ifndef _WIN32
// A file that others may change is not read, and says why; so a run takes
// its settings as missing and answers without sending anything. (On Windows
// the settings are the system's registry.)
TEST_F(RegistryFileReadingTest, AFileOthersMayChangeIsRefusedAsAWhole) {
  const std::string path = Write(
      "Kestrelbatch.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\"s + kDbKey + "]\n\"Server\"=\"db1\"\n");
  // This sets all the bits rather than adding to them, so the umask does not matter: owner read
  // and write make 6 and others' write makes 2, the 0602 in the message.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_write);
  FileRegistry registry(path);
  RegistryKey key = 0;
  EXPECT_EQ(registry.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorAccessDenied);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(registry.Refusal(),
            "settings file " + path + " may be written by its group or others (mode 0602)");

  // Only the offending bit is removed, leaving 0600. The same registry object then opens the key,
  // so the check is made anew and the earlier refusal is not kept.
  std::filesystem::permissions(path, std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(registry.Refusal(), "");
  EXPECT_EQ(registry.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorSuccess);
}
#endif

TEST_F(FileRegistryTest, AGuardThatRefusesKeepsEveryKeyClosed) {
  std::string refusal = "settings file x may be written by its group or others (mode 0666)";
  SetDbValues("REGEDIT4", "\"User\"=\"u\"\r\n");
  // The guard captures refusal by reference, so clearing the string lifts the refusal for the next
  // open. An empty text means that nothing is refused.
  FileRegistry guarded([this] { return file_; }, [&refusal] { return refusal; });
  RegistryKey key = 0;
  EXPECT_EQ(guarded.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorAccessDenied);
  EXPECT_EQ(guarded.Refusal(), refusal);
  refusal.clear();
  EXPECT_EQ(guarded.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorSuccess);
  EXPECT_EQ(registry_.Refusal(), "");  // no guard: never refused
}

// A run checks and reads its settings once: every later open and refusal
// answers from that one version, a refusal included.
TEST_F(FileRegistryTest, ReadingOncePerRunChecksAndReadsTheFileOnce) {
  SetDbValues("REGEDIT4", "\"User\"=\"first\"\r\n\"Server\"=\"db1\"\r\n");
  int checks = 0;
  // Both callbacks count their calls, so two opens and a Refusal() can be shown to cost one read
  // and one check.
  FileRegistry once(
      [this] {
        ++reads_;
        return file_;
      },
      [&checks] {
        ++checks;
        return std::string();
      },
      RegistryFileReading::kOncePerRun);
  RegistryKey first = 0;
  ASSERT_EQ(once.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &first), kErrorSuccess);
  // The new text has no "Server" value, so finding it through the second handle proves that the
  // first version is still in use.
  SetDbValues("REGEDIT4", "\"User\"=\"changed\"\r\n");
  RegistryKey second = 0;
  ASSERT_EQ(once.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &second), kErrorSuccess);
  EXPECT_EQ(once.Refusal(), "");
  EXPECT_EQ(reads_, 1);
  EXPECT_EQ(checks, 1);
  uint32_t size = 0;
  EXPECT_EQ(once.QueryValueEx(second, "Server", nullptr, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 4u);  // "db1" and its NUL, from the first version

  std::string refusal = "settings file x may be written by its group or others (mode 0666)";
  FileRegistry refused([this] { return file_; }, [&refusal] { return refusal; },
                       RegistryFileReading::kOncePerRun);
  RegistryKey key = 0;
  EXPECT_EQ(refused.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorAccessDenied);
  // In the guarded test above clearing the text lets the next open succeed. Here the first answer
  // stands, so both the open and the message stay as they were.
  refusal.clear();
  EXPECT_EQ(refused.OpenKeyEx(kHkeyLocalMachine, kDbKey, 0, kKeyRead, &key), kErrorAccessDenied);
  EXPECT_EQ(refused.Refusal(), "settings file x may be written by its group or others (mode 0666)");
}

TEST(RegistryExportKeyNamesTest, KeysAsTheFileSpellsThem) {
  // The first two key lines name one key: HKLM is written out as HKEY_LOCAL_MACHINE and case is
  // ignored, so it is listed once, in the spelling that came first. The result does not follow the
  // file's order, as the last key in the text comes first.
  const std::optional<RegistryExport> file = ParseRegistryExport(
      "REGEDIT4\r\n[HKLM\\Software\\Larkmoor\\DBX]\r\n\"User\"=\"u\"\r\n"
      "[HKEY_LOCAL_MACHINE\\software\\larkmoor\\dbx]\r\n[HKEY_CURRENT_USER\\Other]\r\n");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->KeyNames(),
            (std::vector<std::string>{"HKEY_CURRENT_USER\\Other",
                                      "HKEY_LOCAL_MACHINE\\Software\\Larkmoor\\DBX"}));
}

}  // namespace
}  // namespace kestrel
