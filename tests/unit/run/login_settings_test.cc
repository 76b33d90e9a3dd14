/*
 * Checks how the login settings come out of the registry, from a single value up to the three
 * settings of a run. QueryRegistryValue works on an open key and gives a status,
 * ReadRegistryString opens the key, reads one value and closes it, and GetFromRegistry fills
 * UserId, Password and ServerName and logs them. The in-memory registry holds the stored values
 * and records the access asked for and the keys still open. What cannot be read ends as an empty
 * setting.
 */
#include "run/login_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_run.h"

namespace kestrel::testing {
namespace {

using ::testing::ElementsAre;

struct ValueCase {
  // Also becomes the name of the test, so two labels may not turn into the same name.
  const char* label;
  InMemoryRegistry::Value stored;
  std::string text;
};

class ReadRegistryStringTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadRegistryStringTest, TextForm) {
  TestRun run;
  run.registry.keys[kLoginSettingsKey]["User"] = GetParam().stored;
  const RegistryValue value =
      ReadRegistryString(run.registry, kHkeyLocalMachine, kLoginSettingsKey, "User");
  EXPECT_EQ(TextForm(value), GetParam().text);
  EXPECT_EQ(run.registry.open_keys, 0);  // closed again
}

// Only plain strings and dwords are read; expand, multi and binary values give an empty text. A
// terminating NUL is removed only where there is one, so "abc" stored without it keeps its c.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRegistryStringTest,
    ::testing::Values(
        ValueCase{"text", InMemoryRegistry::Text("kestrel"), "kestrel"},
        ValueCase{"empty string stored as one NUL", {kRegSz, std::string(1, '\0')}, ""},
        ValueCase{"no bytes at all", {kRegSz, ""}, ""},
        ValueCase{"no terminating NUL keeps its last character", {kRegSz, "abc"}, "abc"},
        ValueCase{"blanks are kept", InMemoryRegistry::Text("  x "), "  x "},
        ValueCase{"dword", InMemoryRegistry::Dword(42), "42"},
        ValueCase{"negative dword", InMemoryRegistry::Dword(-7), "-7"},
        ValueCase{"expand string is not read", {kRegExpandSz, std::string("x\0", 2)}, ""},
        ValueCase{"multi string is not read", {kRegMultiSz, std::string("x\0\0", 3)}, ""},
        ValueCase{"binary is not read", {kRegBinary, "ab"}, ""}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& c : name) {
        // Test names may not hold blanks or punctuation, so "negative dword" becomes
        // negative_dword. The cast is needed because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(QueryRegistryValueTest, StatusAndUntouchedValueOnFailure) {
  TestRun run;
  run.registry.keys[kLoginSettingsKey]["Other"] = {kRegBinary, "ab"};
  RegistryKey key = 0;
  ASSERT_EQ(run.registry.OpenKeyEx(kHkeyLocalMachine, kLoginSettingsKey, 0, kKeyRead, &key), 0);
  // A start value that no registry entry holds, so a failed query that wrote to it would show.
  RegistryValue value = std::string("before");
  EXPECT_EQ(QueryRegistryValue(run.registry, key, "Missing", value), kErrorFileNotFound);
  EXPECT_EQ(TextForm(value), "before");
  // The value exists but has a type that is not read. That gives -1, which sets it apart from the
  // not-found status of a missing name.
  EXPECT_EQ(QueryRegistryValue(run.registry, key, "Other", value), -1);
  EXPECT_EQ(TextForm(value), "before");
  // Zero is not an open key, and the query reports this as a status like the other failures.
  EXPECT_EQ(QueryRegistryValue(run.registry, 0, "User", value), kErrorInvalidHandle);
}

TEST(ReadRegistryStringTest, OpensTheKeyForReadingOnly) {
  TestRun run;
  run.registry.keys[kLoginSettingsKey]["User"] = InMemoryRegistry::Text("u");
  ReadRegistryString(run.registry, kHkeyLocalMachine, kLoginSettingsKey, "User");
  // Exactly one entry: the key is opened once, and asking for more than read access would fail
  // here.
  EXPECT_THAT(run.registry.requested_access, ElementsAre(kKeyRead));
}

TEST(GetFromRegistryTest, FillsTheSettingsAndLogsThePasswordByItsLabel) {
  TestRun run;
  run.StoreLoginSettings("kestrel", "s3cret!", "db01,1433");
  GetFromRegistry(run.state);
  EXPECT_EQ(run.state.UserId, "kestrel");
  EXPECT_EQ(run.state.Password, "s3cret!");
  EXPECT_EQ(run.state.ServerName, "db01,1433");
  // The password was read, as checked above, yet its log line holds only the label. It looks the
  // same as for an empty password.
  EXPECT_THAT(run.LogMessages(), ElementsAre("GetFromRegistry() called.", "UserId := kestrel",
                                             "Password := ", "Server := db01,1433"));
  EXPECT_EQ(run.registry.requested_access.size(), 3u);  // one open per setting
}

TEST(GetFromRegistryTest, MissingKeyGivesEmptySettings) {
  TestRun run;
  // Nothing was stored, so the key itself is missing. The log has the same four lines as a good
  // read, with empty values.
  GetFromRegistry(run.state);
  EXPECT_EQ(run.state.UserId, "");
  EXPECT_EQ(run.state.Password, "");
  EXPECT_EQ(run.state.ServerName, "");
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("GetFromRegistry() called.", "UserId := ", "Password := ", "Server := "));
}

// Refused settings read as a missing key, and one more line says why: the
// connection then answers that the login information is missing.
TEST(GetFromRegistryTest, RefusedSettingsAreEmptyAndTheLogSaysWhy) {
  TestRun run;
  run.StoreLoginSettings("kestrel", "s3cret!", "db01,1433");
  // The settings are stored and complete, so only the refusal can be what keeps them out.
  run.registry.refusal =
      "settings file /etc/k.reg may be written by its group or others (mode 0622)";
  GetFromRegistry(run.state);
  EXPECT_EQ(run.state.UserId, "");
  EXPECT_EQ(run.state.Password, "");
  EXPECT_EQ(run.state.ServerName, "");
  // The reason is given once, after the usual lines, although there are three settings to read.
  EXPECT_THAT(run.LogMessages(),
              ElementsAre("GetFromRegistry() called.", "UserId := ", "Password := ", "Server := ",
                          "Login settings not read: settings file /etc/k.reg may be written by its "
                          "group or others (mode 0622)."));
}

}  // namespace
}  // namespace kestrel::testing
