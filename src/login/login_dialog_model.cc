/*
 * Holds the login dialog's control table, entry checks, message texts and save steps in standard
 * types, with no widget toolkit involved. SaveLogin loads the key, scrambles the password and
 * writes the entries through functions its caller passes in, so storage and reporting stay
 * outside. Its result is the kind of flag LoginExitCodeFor takes as save_complete.
 */
#include "login/login_dialog_model.h"

#include <cmath>

#include "login/scramble_text.h"

namespace kestrel::login {

namespace {
constexpr char kSaveSource[] = "frmLogin.SaveToRegistry";
}  // namespace

// The last member links a label to the box it stands for; a box or button names itself.
const std::array<LoginControlSpec, 8> kLoginControls{{
    {LoginControl::kServerNameBox, "txtServerName", "", {1305, 120, 2325, 345},
     LoginControl::kServerNameBox},
    {LoginControl::kUserNameBox, "txtUserName", "", {1290, 570, 2325, 345},
     LoginControl::kUserNameBox},
    {LoginControl::kPasswordBox, "txtPassword", "", {1290, 1020, 2325, 345},
     LoginControl::kPasswordBox},
    {LoginControl::kOkButton, "cmdOK", "&OK", {1140, 1500, 1140, 390}, LoginControl::kOkButton},
    {LoginControl::kCancelButton, "cmdCancel", "&Cancel", {2460, 1500, 1140, 390},
     LoginControl::kCancelButton},
    {LoginControl::kUserNameLabel, "lblLabels_0", "&User Name:", {105, 570, 1080, 270},
     LoginControl::kUserNameBox},
    {LoginControl::kPasswordLabel, "lblLabels_1", "&Password:", {120, 1020, 1080, 270},
     LoginControl::kPasswordBox},
    {LoginControl::kServerNameLabel, "lblLabels_2", "&Server Name:", {120, 135, 1080, 270},
     LoginControl::kServerNameBox},
}};

const LoginControlSpec& SpecOf(LoginControl control) {
  for (const LoginControlSpec& spec : kLoginControls) {
    if (spec.control == control) return spec;
  }
  return kLoginControls.front();  // not reached: every control is listed
}

// A DPI that is zero, negative, NaN or infinite counts as 96. Halves round away from zero: 1290
// twips at 120 DPI is 107.5, which gives 108 pixels.
int TwipsToPixels(int twips, double logical_dpi) {
  constexpr double kTwipsPerInch = 1440.0;
  if (!(logical_dpi > 0.0) || !std::isfinite(logical_dpi)) logical_dpi = 96.0;
  return static_cast<int>(std::lround(twips * logical_dpi / kTwipsPerInch));
}

// Names one box at most, looking at password, user ID and server name in that order, so three
// empty boxes yield the password complaint. nullopt means that each entry holds something.
std::optional<EmptyBoxComplaint> FindEmptyBox(const LoginEntries& entries) {
  if (entries.password.empty()) {
    return EmptyBoxComplaint{LoginControl::kPasswordBox, "Password can NOT be empty, try again!"};
  }
  if (entries.user_id.empty()) {
    return EmptyBoxComplaint{LoginControl::kUserNameBox, "Used ID can NOT be empty, try again!"};
  }
  if (entries.server_name.empty()) {
    return EmptyBoxComplaint{LoginControl::kServerNameBox,
                             "Server Name ID can NOT be empty, try again!"};
  }
  return std::nullopt;
}

std::string KeyCannotBeUsedMessage(const RunError& error) {
  return "The login cannot be saved on this installation:\n\n" + error.description() +
         "\n\nYou can still cancel.";
}

SaveFailureText DescribeSaveFailure(std::string_view source, const RunError& error) {
  std::string line = "error " + std::to_string(error.number()) + " in " + std::string(source) +
                     ": " + error.description();
  // Built before the return statement moves from line.
  std::string message = "The login was not saved.\n\n" + line;
  return {std::move(line), std::move(message)};
}

// Returns true only after all three writes. The first RunError from load_key or write ends the
// save and skips the writes still to come; errors of other types thrown by them travel to the
// caller.
bool SaveLogin(const LoginEntries& entries, const std::function<std::string()>& load_key,
               const LoginEntryWriter& write, const ErrorReporter& report) {
  std::string key;
  try {
    key = load_key();
  } catch (const RunError& error) {
    if (report) report(kSaveSource, error);
    return false;
  }
  const std::optional<std::u16string> scrambled = ScrambleText(entries.password, key, report);
  if (!scrambled) return false;  // reported; the clear text is never stored
  try {
    write(kServerNameKey, entries.server_name);
    write(kUserIdKey, entries.user_id);
    write(kPasswordKey, *scrambled);
    return true;
  } catch (const RunError& error) {
    if (report) report(kSaveSource, error);
    return false;
  }
}

int LoginExitCodeFor(bool login_succeeded, bool save_complete) {
  if (!login_succeeded) return kLoginNotAccepted;
  return save_complete ? kLoginSaved : kLoginSaveFailed;
}

}  // namespace kestrel::login
