/*
 * Feeds small registry export texts to ParseRegistryExport and checks the tree that comes back, or
 * the reason there is none. A lookup goes from a root number and a path to a key, then to a value
 * by name, mostly through FindValue. Refused input gives an empty optional and fills a
 * RegistryExportError, which DescribeRegistryExportError turns into one message. The header line
 * picks the format, and the format decides how the hex bytes of string types are read. The final
 * cases hold the parser to its caps on size and entries.
 */
#include "platform/registry_export.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrel {
namespace {

using namespace std::string_literals;

constexpr char kV5[] = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr char kV4[] = "REGEDIT4\n\n";
constexpr char kDbKey[] = "Software\\Larkmoor Software, Inc.\\Pellanor\\1.0\\Settings\\DB";

// A missing key and a missing value both give null, so tests that must tell them apart call
// FindKey themselves.
const RegistryExportValue* FindValue(const RegistryExport& file, std::string_view path,
                                     std::string_view name, RegistryKey root = kHkeyLocalMachine) {
  const RegistryExportKey* key = file.FindKey(root, path);
  return key == nullptr ? nullptr : key->FindValue(name);
}

// The data field is what the parser must hold after conversion, not the bytes as written in the
// file. Expected strings with a NUL inside or at the end need the s suffix, as a plain literal
// would be cut at its first NUL.
struct ValueCase {
  const char* label;
  std::string file;
  std::string name;
  uint32_t type;
  std::string data;
};

TEST(ParseRegistryExportTest, ReadsEachValueForm) {
  // The value lines appended below mostly have no line end, so they also show that the last line
  // of a file is read without one.
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\T]\r\n";
  const std::string v5 = kV5 + key;
  const std::string v4 = kV4 + key;
  // Quoted text gains a closing NUL, but hex data gets none added: hex(1):41,00,42,00 gives the
  // two bytes "AB". Under the version 5 header the string types 1, 2 and 7 are decoded from
  // UTF-16LE, so 25,00,50,00,25,00,00,00 becomes "%P%" and a NUL; under REGEDIT4 the bytes pass
  // through unchanged. Plain hex is not decoded, so 41,00 keeps its zero. A dword is stored lowest
  // byte first: ABCDEF01 becomes 01 EF CD AB. The bytes 00,dc form an unpaired surrogate, which is
  // replaced by U+FFFD, in UTF-8 EF BF BD.
  const ValueCase cases[] = {
      {"text", v5 + "\"User\"=\"sa\"", "User", kRegSz, "sa\0"s},
      {"escapes", v5 + R"("P"="C:\\dir \"x\"")", "P", kRegSz, "C:\\dir \"x\"\0"s},
      {"other backslashes stay", v5 + R"("P"="a;b=c")", "P", kRegSz, "a;b=c\0"s},
      {"empty text", v5 + "\"E\"=\"\"", "E", kRegSz, "\0"s},
      {"default value", v5 + "@=\"dflt\"", "", kRegSz, "dflt\0"s},
      {"dword", v5 + "\"N\"=dword:0000002a", "N", kRegDword, "\x2a\0\0\0"s},
      {"dword is little-endian", v5 + "\"N\"=dword:ABCDEF01", "N", kRegDword, "\x01\xef\xcd\xab"s},
      {"binary", v5 + "\"B\"=hex:01,ff,00", "B", kRegBinary, "\x01\xff\x00"s},
      {"binary empty", v5 + "\"B\"=hex:", "B", kRegBinary, ""},
      {"none", v5 + "\"B\"=hex(0):07", "B", kRegNone, "\x07"},
      {"dword as hex", v5 + "\"B\"=hex(4):2a,00,00,00", "B", kRegDword, "\x2a\0\0\0"s},
      {"qword", v5 + "\"Q\"=hex(b):01,02,03,04,05,06,07,08", "Q", 11, "\1\2\3\4\5\6\7\x08"},
      {"any type number", v5 + "\"X\"=hex(ffff0001):aa", "X", 0xffff0001, "\xaa"},
      {"blanks around = and bytes", v5 + "\"B\" = hex: 01 , 02", "B", kRegBinary, "\x01\x02"},
      {"v5 expand_sz is UTF-16LE", v5 + "\"S\"=hex(2):25,00,50,00,25,00,00,00", "S", kRegExpandSz,
       "%P%\0"s},
      {"v4 expand_sz is bytes", v4 + "\"S\"=hex(2):25,50,25,00", "S", kRegExpandSz, "%P%\0"s},
      {"v5 sz converts to UTF-8", v5 + "\"S\"=hex(1):e9,00,00,00", "S", kRegSz, "\xC3\xA9\0"s},
      {"v5 sz keeps a missing NUL missing", v5 + "\"S\"=hex(1):41,00,42,00", "S", kRegSz, "AB"},
      {"v5 sz broken unit replaced", v5 + "\"S\"=hex(1):00,dc", "S", kRegSz, "\xEF\xBF\xBD"},
      {"v4 sz is bytes", v4 + "\"S\"=hex(1):41,42", "S", kRegSz, "AB"},
      {"sz with no bytes", v5 + "\"S\"=hex(1):", "S", kRegSz, ""},
      {"v5 multi_sz", v5 + "\"M\"=hex(7):61,00,00,00,62,00,00,00,00,00", "M", kRegMultiSz,
       "a\0b\0\0"s},
      {"v5 binary is not converted", v5 + "\"B\"=hex:41,00", "B", kRegBinary, "A\0"s},
      {"continued hex", v5 + "\"B\"=hex:01,02,\\\r\n  03,\\\n\t04", "B", kRegBinary, "\1\2\3\4"},
      {"later line wins", v5 + "\"U\"=\"a\"\n\"u\"=dword:00000001", "U", kRegDword, "\1\0\0\0"s},
      {"text keeps UTF-8 bytes", v5 + "\"U\"=\"J\xC3\xBCrgen\"", "U", kRegSz, "J\xC3\xBCrgen\0"s},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<RegistryExport> file = ParseRegistryExport(c.file);
    // The assertion ends the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(file.has_value());
    // In "later line wins" this looks up "U" and must find the dword written under "u": the second
    // line replaced both the type and the data of the first.
    const RegistryExportValue* value = FindValue(*file, "Software\\T", c.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
  }
}

TEST(ParseRegistryExportTest, KeyPathsAndValueNamesIgnoreAsciiCase) {
  // The s suffix makes the middle literal a std::string; without it two char arrays would be
  // added, which does not compile.
  const auto file = ParseRegistryExport(kV5 + "[HKEY_LOCAL_MACHINE\\"s + kDbKey +
                                        "]\n\"User\"=\"sa\"\n\"\xC3\x84rger\"=\"x\"\n");
  ASSERT_TRUE(file.has_value());
  // Path and name are both spelled in a different case from the file and must still match.
  const RegistryExportValue* value =
      FindValue(*file, "SOFTWARE\\larkmoor software, inc.\\PELLANOR\\1.0\\settings\\db", "uSeR");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->data, "sa\0"s);
  // The bytes C3 84 are the same here as in the file; only the ASCII letters after them change
  // case.
  EXPECT_NE(FindValue(*file, kDbKey, "\xC3\x84RGER"), nullptr);
  // Only ASCII folds: a differently-cased non-ASCII letter is another name.
  EXPECT_EQ(FindValue(*file, kDbKey, "\xC3\xA4rger"), nullptr);
}

TEST(ParseRegistryExportTest, RootNamesAndAbbreviationsAreTheirPredefinedKeys) {
  const auto file = ParseRegistryExport(kV5 +
                                        "[HKLM\\Software\\A]\n\"V\"=\"machine\"\n"
                                        "[hkey_current_user\\Software\\A]\n\"V\"=\"user\"\n"s);
  ASSERT_TRUE(file.has_value());
  ASSERT_NE(FindValue(*file, "Software\\A", "V"), nullptr);
  EXPECT_EQ(FindValue(*file, "Software\\A", "V")->data, "machine\0"s);
  // Both keys have the same path and value name, so the root alone tells them apart. FindValue
  // defaults to the local machine; 0x80000001 is the number of HKEY_CURRENT_USER, which the file
  // writes in lower case.
  EXPECT_EQ(FindValue(*file, "Software\\A", "V", 0x80000001)->data, "user\0"s);
  EXPECT_EQ(file->FindKey(0x80000003, "Software\\A"), nullptr);  // HKEY_USERS
  EXPECT_EQ(file->FindKey(0x1234, ""), nullptr);                 // not a predefined key
}

TEST(ParseRegistryExportTest, ParentsExistWithoutValuesAndRootsAlways) {
  const auto file = ParseRegistryExport(kV5 + "[HKEY_LOCAL_MACHINE\\A\\B\\C]\n\"V\"=\"x\"\n"s);
  ASSERT_TRUE(file.has_value());
  // One key line creates every ancestor on the way down. The empty path is the root itself.
  for (const char* path : {"", "A", "a\\b", "A\\B\\C"}) {
    EXPECT_NE(file->FindKey(kHkeyLocalMachine, path), nullptr) << path;
  }
  EXPECT_EQ(file->FindKey(kHkeyLocalMachine, "A")->value_count(), 0u);
  // Paths match whole components from the root: "B" exists only beneath A, and "A\\BB" is not
  // taken for "A\\B". A leading, trailing or doubled separator makes an empty component, which
  // matches nothing.
  for (const char* path : {"B", "A\\B\\C\\D", "A\\", "A\\\\B", "\\A", "A\\BB"}) {
    EXPECT_EQ(file->FindKey(kHkeyLocalMachine, path), nullptr) << path;
  }
}

TEST(ParseRegistryExportTest, DeletionLinesRemoveKeysAndValues) {
  // Lines take effect in file order, so a key can be opened again to drop a value set earlier.
  // Opening A\\B a second time keeps "Keep" and the subkey C, and "drop"=- removes "Drop" despite
  // the case. A value line after a deleted key is accepted without effect. Deleting a key that
  // does not exist is no error and creates nothing, not even its parent.
  const auto file =
      ParseRegistryExport(kV5 +
                          "[HKEY_LOCAL_MACHINE\\A\\B]\n\"Keep\"=\"1\"\n\"Drop\"=\"2\"\n"
                          "[HKEY_LOCAL_MACHINE\\A\\B\\C]\n"
                          "[HKEY_LOCAL_MACHINE\\A\\B]\n\"drop\"=-\n"
                          "[HKEY_LOCAL_MACHINE\\X\\Y\\Z]\n\"V\"=\"1\"\n"
                          "[-HKEY_LOCAL_MACHINE\\X\\Y]\n\"Ignored\"=\"1\"\n"
                          "[-HKEY_LOCAL_MACHINE\\Never\\There]\n"s);
  ASSERT_TRUE(file.has_value());
  EXPECT_NE(FindValue(*file, "A\\B", "Keep"), nullptr);
  EXPECT_EQ(FindValue(*file, "A\\B", "Drop"), nullptr);
  EXPECT_NE(file->FindKey(kHkeyLocalMachine, "A\\B\\C"), nullptr);
  // Deleting X\\Y takes its whole subtree along, so Z goes too.
  EXPECT_EQ(file->FindKey(kHkeyLocalMachine, "X\\Y"), nullptr);
  EXPECT_EQ(file->FindKey(kHkeyLocalMachine, "X\\Y\\Z"), nullptr);
  EXPECT_NE(file->FindKey(kHkeyLocalMachine, "X"), nullptr);  // the parent stays
  EXPECT_EQ(file->FindKey(kHkeyLocalMachine, "Never"), nullptr);
}

TEST(ParseRegistryExportTest, AcceptsBomsCommentsBlankLinesAndEitherLineEnd) {
  // Blank lines may stand before the header, though a comment may not, as a malformed case below
  // shows. Spaces and tabs around key, value and comment lines are ignored.
  const std::string body =
      "\n  \nREGEDIT4\n; comment\n[HKEY_LOCAL_MACHINE\\S]  \n  ; indented comment\n"
      "\t\"U\"=\"v\"  \n";
  std::string crlf;
  // Each LF becomes CR LF. Both branches must be std::string, so any other character is wrapped in
  // a string of length one.
  for (const char c : body) crlf += c == '\n' ? "\r\n"s : std::string(1, c);
  // The last input loses its final LF, so its value line ends with the file.
  const std::string inputs[] = {body, crlf, "\xEF\xBB\xBF" + body, body.substr(0, body.size() - 1)};
  for (const std::string& input : inputs) {
    const std::optional<RegistryExport> file = ParseRegistryExport(input);
    ASSERT_TRUE(file.has_value()) << input;
    EXPECT_EQ(file->format(), RegistryExport::Format::kRegedit4);
    ASSERT_NE(FindValue(*file, "S", "U"), nullptr);
    EXPECT_EQ(FindValue(*file, "S", "U")->data, "v\0"s);
  }
}

// regedit writes version 5.00 files as UTF-16LE with a byte-order mark.
std::string AsUtf16LeWithBom(std::u16string_view text) {
  // FF FE is the mark U+FEFF with its low byte first, the order the loop keeps for each unit:
  // U+00E9 becomes E9 00.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(ParseRegistryExportTest, ReadsUtf16LeFileWithBom) {
  // Names and text come out as UTF-8: U+00E9 in the path becomes C3 A9, and U+00FC in the value C3
  // BC. The hex(2) list is decoded separately from the file's own encoding: 64,00,62,00,00,00 is
  // the units d, b and NUL.
  const auto file = ParseRegistryExport(AsUtf16LeWithBom(
      u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\S\u00e9]\r\n"
      u"\"User\"=\"J\u00fcrgen\"\r\n\"Server\"=hex(2):64,00,62,00,00,00\r\n"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->format(), RegistryExport::Format::kVersion5);
  ASSERT_NE(FindValue(*file, "S\xC3\xA9", "User"), nullptr);
  EXPECT_EQ(FindValue(*file, "S\xC3\xA9", "User")->data, "J\xC3\xBCrgen\0"s);
  EXPECT_EQ(FindValue(*file, "S\xC3\xA9", "Server")->data, "db\0"s);
}

// Each malformed file is unusable as a whole, and the error says why and on
// which line (what `Kestrelbatch --check` prints).
TEST(ParseRegistryExportTest, MalformedFilesAreUnusableAndSayWhereAndWhy) {
  const std::string v5 = kV5;                                // lines 1 and 2
  const std::string key = v5 + "[HKEY_LOCAL_MACHINE\\S]\n";  // line 3
  const std::string header = "line 1: not a registry export header";
  const std::string control = "a control character that no text file holds";
  const std::string quotes =
      "line 4: a quoted name or text without its closing quote, or with an escape other than "
      "\\\\ and \\\"";
  const std::string no_equals = "line 4: no '=' after the value name";
  const std::string no_data = "line 4: value data is none of \"text\", dword: and hex:";
  const std::string dword = "line 4: dword value is not 8 hex digits";
  const std::string bytes = "hex bytes are not two hex digits each, separated by commas";
  const std::string type = "line 4: hex(N) type is not 1 to 8 hex digits in parentheses";
  const std::string empty_name = "line 3: empty key name in the path";
  // This message carries no line number, as it concerns the encoding of the whole file.
  const std::string utf16 = "not well-formed UTF-16LE after its byte-order mark";
  struct Case {
    const char* label;
    std::string file;
    std::string error;  // DescribeRegistryExportError
  };
  const Case cases[] = {
      {"empty", "", "no header line"},
      {"blank lines only", "\n \r\n", "no header line"},
      {"missing header", "[HKEY_LOCAL_MACHINE\\S]\n\"U\"=\"v\"\n", header},
      {"comment before header", "; hi\n" + key, header},
      {"other header", "Windows Registry Editor Version 4.00\n[HKLM\\S]\n", header},
      {"garbage",
       "\x7f"
       "ELF\x02\x01\x01 garbage",
       "line 1: " + control},
      {"garbage line", key + "hello\n", "line 4: not a key, value or comment line"},
      {"unterminated key", v5 + "[HKEY_LOCAL_MACHINE\\S\n", "line 3: key line does not end in ']'"},
      {"text after key", v5 + "[HKEY_LOCAL_MACHINE\\S] x\n",
       "line 3: key line does not end in ']'"},
      {"unknown root", v5 + "[HKEY_ELSEWHERE\\S]\n", "line 3: unknown root key"},
      {"empty key", v5 + "[]\n", "line 3: unknown root key"},
      {"empty path component", v5 + "[HKLM\\a\\\\b]\n", empty_name},
      {"trailing separator", v5 + "[HKLM\\a\\]\n", empty_name},
      {"deleting an empty path component", v5 + "[-HKLM\\a\\\\b]\n", empty_name},
      {"value outside any key", v5 + "\"U\"=\"v\"\n", "line 3: value line outside a key"},
      {"unterminated name", key + "\"U=\"v\"\n", no_equals},
      {"no equals", key + "\"U\" \"v\"\n", no_equals},
      {"no data", key + "\"U\"=\n", no_data},
      {"unknown data", key + "\"U\"=text\n", no_data},
      {"unterminated string", key + "\"U\"=\"v\n", quotes},
      {"string continued by backslash", key + "\"U\"=\"v\\\nw\"\n", quotes},
      {"text after string", key + "\"U\"=\"v\" w\n", "line 4: text after the closing quote"},
      {"bad escape", key + "\"U\"=\"a\\nb\"\n", quotes},
      {"dword short", key + "\"N\"=dword:0000002\n", dword},
      {"dword long", key + "\"N\"=dword:0000002a0\n", dword},
      {"dword not hex", key + "\"N\"=dword:0000002g\n", dword},
      {"dword signed", key + "\"N\"=dword:-0000002\n", dword},
      {"hex byte bad digit", key + "\"B\"=hex:0g\n", "line 4: " + bytes},
      {"hex byte one digit", key + "\"B\"=hex:1,02\n", "line 4: " + bytes},
      {"hex byte three digits", key + "\"B\"=hex:123\n", "line 4: " + bytes},
      {"hex empty item", key + "\"B\"=hex:01,,02\n", "line 4: " + bytes},
      {"hex trailing comma", key + "\"B\"=hex:01,\n", "line 4: " + bytes},
      {"hex type bad", key + "\"B\"=hex(zz):00\n", type},
      {"hex type empty", key + "\"B\"=hex():00\n", type},
      {"hex type unclosed", key + "\"B\"=hex(1:00\n", type},
      {"hex type too long", key + "\"B\"=hex(123456789):00\n", type},
      {"hex without colon", key + "\"B\"=hex 00\n", "line 4: no ':' after hex"},
      {"continuation at end", key + "\"B\"=hex:01,\\",
       "line 4: the file ends inside a continued hex value"},
      {"continuation into blank", key + "\"B\"=hex:01,\\\n\n", "line 5: " + bytes},
      {"NUL byte", key + "\"U\"=\"a\0b\"\n"s, "line 4: " + control},
      {"binary bytes", key + "\"U\"=\"\x01\x02\x03\"\n", "line 4: " + control},
      {"lone CR inside a line", key + "\"U\"=\"a\rb\"\n", "line 4: " + control},
      {"UTF-16LE odd length", AsUtf16LeWithBom(u"REGEDIT4\r\n") + "x", utf16},
      {"UTF-16LE lone surrogate", AsUtf16LeWithBom(u"REGEDIT4\r\n[HKLM\\\xD800]\r\n"), utf16},
      {"UTF-16BE", "\xFE\xFF\0R\0E\0G"s, "line 1: " + control},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The error argument may be left out; the refusal must be the same with or without it.
    EXPECT_FALSE(ParseRegistryExport(c.file).has_value());
    RegistryExportError error;
    EXPECT_FALSE(ParseRegistryExport(c.file, &error).has_value());
    EXPECT_EQ(DescribeRegistryExportError(error), c.error);
  }
}

// What the self-check tells an operator: the line that made the file unusable.
TEST(ParseRegistryExportTest, NamesTheLineAtFault) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\S]\r\n";
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},  // no header at all
      {"\r\n\r\n", 0},
      {"\r\n[HKLM\\S]\r\n", 2},          // the first line that should be the header
      {kV5 + key + "\"U\"=\"v\r\n", 4},  // header, blank, key, value
      {kV5 + key + "; note\r\n\r\nhello\r\n", 6},
      {kV5 + key + "\"B\"=hex:01,\\\r\n  0g\r\n", 5},        // the continuation line
      {kV5 + key + "\"U\"=\"a\x01\"\r\n", 4},                // a control character
      {"\xEF\xBB\xBF" + std::string(kV5) + key + "x\n", 4},  // after a byte-order mark
      {AsUtf16LeWithBom(u"REGEDIT4\r\n[HKLM\\S]\r\nx\r\n"), 3},
  };
  for (const auto& [input, line] : cases) {
    RegistryExportError error{99, ""};
    EXPECT_FALSE(ParseRegistryExport(input, &error).has_value()) << input;
    EXPECT_EQ(error.line, line) << input;
    EXPECT_FALSE(error.reason.empty()) << input;
  }
  // A successful parse leaves the line in the caller's error as it was.
  RegistryExportError error{99, "untouched"};
  EXPECT_TRUE(ParseRegistryExport(kV5 + key + "\"U\"=\"v\"\r\n", &error).has_value());
  EXPECT_EQ(error.line, 99u);
}

// Key, text and dword lines show any cut; a hex list cut after a whole byte
// is a shorter well-formed value, so the malformed cases above cover hex.
TEST(ParseRegistryExportTest, FileCutInsideAnyLineIsUnusable) {
  const std::string whole = kV5 + "[HKEY_LOCAL_MACHINE\\"s + kDbKey +
                            "]\r\n\"User\"=\"sa\"\r\n@=\"\"\r\n\"Port\"=dword:00000599\r\n";
  ASSERT_TRUE(ParseRegistryExport(whole).has_value());
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    // A cut at a line end leaves only complete lines, which can be a valid shorter file, so three
    // places are passed over: before the CR, between CR and LF, and after the LF. Cutting before
    // the CR that follows "User"="sa", for example, leaves a whole value.
    const bool at_line_end = whole[cut] == '\r' || whole[cut - 1] == '\n' || whole[cut - 1] == '\r';
    if (at_line_end) continue;
    EXPECT_FALSE(ParseRegistryExport(whole.substr(0, cut)).has_value())
        << "cut before " << whole.substr(cut);
  }
}

TEST(ParseRegistryExportTest, RefusesFilesOverTheSizeCap) {
  // The text ends by opening a comment, which resize pads to one byte under the cap. The LF then
  // brings the file to exactly kMaxRegistryFileBytes, which is still accepted; one more byte is
  // refused.
  std::string file = "REGEDIT4\n[HKLM\\S]\n\"U\"=\"v\"\n;";
  file.resize(kMaxRegistryFileBytes - 1, 'p');  // one long comment line
  file += '\n';
  EXPECT_TRUE(ParseRegistryExport(file).has_value());
  file += '\n';
  RegistryExportError error;
  EXPECT_FALSE(ParseRegistryExport(file, &error).has_value());
  EXPECT_EQ(DescribeRegistryExportError(error), "larger than a settings file can be");
}

TEST(ParseRegistryExportTest, RefusesFilesOverTheEntryCap) {
  std::string file = "REGEDIT4\n";
  // Numbers as names keep the keys distinct, which makes exactly kMaxRegistryEntries of them, the
  // most a file may hold.
  for (size_t i = 0; i < kMaxRegistryEntries; ++i) file += "[HKCU\\" + std::to_string(i) + "]\n";
  EXPECT_TRUE(ParseRegistryExport(file).has_value());
  file += "[HKCU\\one more]\n";
  RegistryExportError error;
  EXPECT_FALSE(ParseRegistryExport(file, &error).has_value());
  EXPECT_EQ(DescribeRegistryExportError(error),
            "line " + std::to_string(kMaxRegistryEntries + 2) +
                ": more keys and values than a settings file holds");
}

}  // namespace
}  // namespace kestrel
