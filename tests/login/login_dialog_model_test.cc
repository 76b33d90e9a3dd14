// The dialog model that both views draw: what OK checks, what it saves and
// tells, the controls' order and access keys, the key-file and scramble rules.
#include "login/login_dialog_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "login/scramble_text.h"

namespace kestrel::login {
namespace {

// Has the form that ScrambleKeyFromFileBytes accepts: eight printable ASCII characters. Tests
// below rely on its single characters ('K' first, '7' third), so another key needs other expected
// values there.
constexpr char kKey[] = "Kx7#pQ2z";

// The entries stand in the order server, user, password, which differs from the order of the
// checks. Only the first row leaves several boxes empty, and it pins the password as the first
// complaint; the next two leave one box empty each.
TEST(LoginDialogModelTest, OkNamesTheFirstEmptyBoxInTheOrderPasswordUserServer) {
  const struct {
    LoginEntries entries;
    std::optional<LoginControl> box;
    const char* message;
  } cases[] = {
      {{u"", u"", u""}, LoginControl::kPasswordBox, "Password can NOT be empty, try again!"},
      {{u"s", u"", u"p"}, LoginControl::kUserNameBox, "Used ID can NOT be empty, try again!"},
      {{u"", u"u", u"p"}, LoginControl::kServerNameBox,
       "Server Name ID can NOT be empty, try again!"},
      {{u" ", u" ", u" "}, std::nullopt, ""},  // blanks count as text
  };
  for (const auto& c : cases) {
    const std::optional<EmptyBoxComplaint> complaint = FindEmptyBox(c.entries);
    // Past this line both optionals are set or both are empty, so *c.box can be read whenever
    // there is a complaint.
    ASSERT_EQ(complaint.has_value(), c.box.has_value()) << c.message;
    if (complaint) {
      EXPECT_EQ(complaint->box, *c.box);
      EXPECT_STREQ(complaint->message, c.message);
    }
  }
}

// Tab order server, user, password, OK, Cancel; each label's access key leads
// to its box; no two access keys alike.
TEST(LoginDialogModelTest, ControlsComeInTabOrderWithDistinctAccessKeys) {
  std::vector<LoginControl> focusable;
  std::set<char> keys;
  for (const LoginControlSpec& spec : kLoginControls) {
    // A control that is its own buddy takes the focus itself; a label names the box it leads to
    // instead.
    if (spec.buddy == spec.control) focusable.push_back(spec.control);
    const std::string caption = spec.caption;
    const size_t amp = caption.find('&');
    if (amp != std::string::npos) {
      // The letter after '&' is the access key. It is lowered so that 'P' and 'p' count as the
      // same key, and insert reports false in second when the letter is already taken.
      EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(caption[amp + 1]))).second)
          << caption;
    }
  }
  EXPECT_EQ(focusable, (std::vector<LoginControl>{
                           LoginControl::kServerNameBox, LoginControl::kUserNameBox,
                           LoginControl::kPasswordBox, LoginControl::kOkButton,
                           LoginControl::kCancelButton}));
  EXPECT_EQ(keys, (std::set<char>{'o', 'c', 'u', 'p', 's'}));
  EXPECT_EQ(SpecOf(LoginControl::kUserNameLabel).buddy, LoginControl::kUserNameBox);
  EXPECT_EQ(SpecOf(LoginControl::kPasswordLabel).buddy, LoginControl::kPasswordBox);
  EXPECT_EQ(SpecOf(LoginControl::kServerNameLabel).buddy, LoginControl::kServerNameBox);
}

// What one SaveLogin call did: the accepted writes and the reported errors, each in the order of
// the callbacks, and the call's own result in complete.
struct SaveRun {
  std::vector<std::pair<std::string, std::u16string>> writes;
  std::vector<std::pair<std::string, int32_t>> reports;
  bool complete = false;
};

// Runs SaveLogin with callbacks that record instead of storing or showing anything. refuse_write
// counts from 1 and names the write that throws; 0 refuses none.
SaveRun Save(const LoginEntries& entries, std::function<std::string()> load_key,
             int refuse_write = 0) {
  SaveRun run;
  run.complete = SaveLogin(
      entries, load_key,
      [&](std::string_view name, const std::u16string& value) {
        // writes holds only accepted writes, so its size plus one is the number of the current
        // one. With refuse_write at 2, the first is recorded, then 1 + 1 equals 2 and the second
        // throws before it is recorded.
        if (static_cast<int>(run.writes.size()) + 1 == refuse_write) {
          throw RunError(kPermissionDenied, "Permission denied: refused");
        }
        run.writes.emplace_back(std::string(name), value);
      },
      [&](std::string_view source, const RunError& error) {
        run.reports.emplace_back(std::string(source), error.number());
      });
  return run;
}

TEST(LoginDialogModelTest, SavesServerUserAndTheScrambledPasswordInThatOrder) {
  // The blanks around the server and user names must come back unchanged, which shows that nothing
  // is trimmed. The password repeats the first two characters of the key.
  const SaveRun run = Save({u"SQL 01 ", u" jsmith", u"Kx"}, [] { return std::string(kKey); });
  EXPECT_TRUE(run.complete);
  EXPECT_TRUE(run.reports.empty());
  ASSERT_EQ(run.writes.size(), 3u);
  EXPECT_EQ(run.writes[0], std::make_pair(std::string("NARVServerName"), std::u16string(u"SQL 01 ")));
  EXPECT_EQ(run.writes[1], std::make_pair(std::string("NARVUserId"), std::u16string(u" jsmith")));
  // Equal to the key's characters: both become code 0.
  EXPECT_EQ(run.writes[2], std::make_pair(std::string("NARVPassword"), std::u16string(2, u'\0')));
}

TEST(LoginDialogModelTest, AFailureIsReportedAndStopsTheWritesAfterIt) {
  // Refuses the user name, the second write. The server name written before it stays, so a failed
  // save can leave a part behind.
  const SaveRun refused = Save({u"s", u"u", u"p"}, [] { return std::string(kKey); }, 2);
  EXPECT_FALSE(refused.complete);
  EXPECT_EQ(refused.writes.size(), 1u);
  EXPECT_EQ(refused.reports, (std::vector<std::pair<std::string, int32_t>>{
                                 {"frmLogin.SaveToRegistry", kPermissionDenied}}));

  // The return type has to be spelled out: a lambda that only throws would be deduced as returning
  // void, which does not fit std::function<std::string()>.
  const SaveRun no_key = Save({u"s", u"u", u"p"}, []() -> std::string {
    throw RunError(kFileNotFound, "File not found: scramble key file");
  });
  EXPECT_FALSE(no_key.complete);
  // No write at all, not even of the server name, shows that the key is loaded before the first
  // write.
  EXPECT_TRUE(no_key.writes.empty());
  EXPECT_EQ(no_key.reports, (std::vector<std::pair<std::string, int32_t>>{
                                {"frmLogin.SaveToRegistry", kFileNotFound}}));

  // This key loads but has five characters, so the failure arises while scrambling and is reported
  // under ScramblePassword, not under frmLogin.SaveToRegistry as in the two cases above.
  const SaveRun bad_key = Save({u"s", u"u", u"p"}, [] { return std::string("short"); });
  EXPECT_TRUE(bad_key.writes.empty());  // never the clear text
  EXPECT_EQ(bad_key.reports, (std::vector<std::pair<std::string, int32_t>>{
                                 {"ScramblePassword", kInvalidProcedureCall}}));
}

TEST(LoginDialogModelTest, TellsTheUserWhatFailed) {
  const RunError error(kFileNotFound, "File not found: scramble key file 'k'");
  EXPECT_EQ(KeyCannotBeUsedMessage(error),
            "The login cannot be saved on this installation:\n\nFile not found: scramble key "
            "file 'k'\n\nYou can still cancel.");
  const SaveFailureText text = DescribeSaveFailure("frmLogin.SaveToRegistry", error);
  EXPECT_EQ(text.line, "error 53 in frmLogin.SaveToRegistry: File not found: scramble key file 'k'");
  // The message holds the whole line after its heading, so a change to the wording of the line
  // changes both texts.
  EXPECT_EQ(text.message, "The login was not saved.\n\n" + text.line);
}

// The first argument rules: when it is false the code is 1 whatever the second says. When it is
// true, the second chooses between 0 and 2.
TEST(LoginDialogModelTest, ExitCodes) {
  EXPECT_EQ(LoginExitCodeFor(true, true), 0);
  EXPECT_EQ(LoginExitCodeFor(false, true), 1);
  EXPECT_EQ(LoginExitCodeFor(false, false), 1);
  EXPECT_EQ(LoginExitCodeFor(true, false), 2);
}

// Each 16-bit character is XORed with the key character at its index modulo 8, so a second pass
// with the same key restores the text. Eleven characters make the key wrap, and the last two lie
// outside ASCII. For example, 'a' (0x61) with 'K' (0x4B) gives 0x2A, and index 10 uses key index
// 2.
TEST(ScrambleTextTest, TheKeyRepeatsEveryEightCharactersAndUndoesItself) {
  const std::u16string text = u"abcdefghi\u00e9\u20ac";
  const std::optional<std::u16string> scrambled = ScrambleText(text, kKey, nullptr);
  ASSERT_TRUE(scrambled);
  ASSERT_EQ(scrambled->size(), text.size());
  EXPECT_EQ((*scrambled)[0], u'a' ^ u'K');
  EXPECT_EQ((*scrambled)[8], u'i' ^ u'K');  // the ninth: key character 1 again
  EXPECT_EQ((*scrambled)[10], u'\u20ac' ^ u'7');  // key character 3
  EXPECT_EQ(ScrambleText(*scrambled, kKey, nullptr), text);
}

TEST(ScrambleKeyFileTest, HoldsOneLineOfEightPrintableCharacters) {
  // One line end, "\n" or "\r\n", may follow the key; a second one or a lone "\r" makes it
  // malformed. The rows with the tab and the byte 0x80 are eight bytes long, so they fail for
  // their content and not for their length.
  const std::pair<std::string, bool> cases[] = {
      {"Kx7#pQ2z", true},    {"Kx7#pQ2z\n", true}, {"Kx7#pQ2z\r\n", true},
      {"Kx7#pQ2", false},    {"Kx7#pQ2zz", false}, {"Kx7#pQ2z\n\n", false},
      {"Kx7#pQ\t2", false},  {"Kx7#pQ2\x80", false}, {"", false},
      {"Kx7#pQ2z\r", false}, {std::string(65, 'a'), false},
  };
  for (const auto& [bytes, valid] : cases) {
    if (valid) {
      EXPECT_EQ(ScrambleKeyFromFileBytes(bytes, "k.key"), kKey) << bytes;
      continue;
    }
    try {
      ScrambleKeyFromFileBytes(bytes, "C:\\k.key");
      // Reached only when the call returns without throwing, so a malformed key that is accepted
      // fails the test instead of slipping through.
      ADD_FAILURE() << bytes << " was taken for a key";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kInvalidProcedureCall);
      EXPECT_EQ(error.description(),
                "Malformed scramble key: scramble key file 'C:\\k.key'; it must hold one line of "
                "exactly 8 printable ASCII characters");
    }
  }
}

}  // namespace
}  // namespace kestrel::login
