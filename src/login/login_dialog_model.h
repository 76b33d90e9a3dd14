#pragma once

// What the "Database Login" dialog is, whatever draws it: its texts, its
// controls in tab order with their access keys and layout, what OK checks,
// what it saves and tells the user, and the program's exit codes. The Qt view
// (qt/) and the Win32 view (win32/) only draw this and hand the
// user's input back. Text is UTF-16, as both toolkits hold it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "login/login_error_report.h"
#include "platform/run_error.h"

namespace kestrel::login {

// Store address of the saved login (application, section, keys).
inline constexpr char kLoginApplication[] = "ZODOZUZarededArezozeri";
inline constexpr char kLoginSection[] = "DBLogin";
inline constexpr char kServerNameKey[] = "NARVServerName";
inline constexpr char kUserIdKey[] = "NARVUserId";
inline constexpr char kPasswordKey[] = "NARVPassword";
// Where Windows keeps such entries, below HKEY_CURRENT_USER:
// <this>\<application>\<section>, one value per key.
inline constexpr char kSavedSettingsKey[] = "Software\\VB and VBA Program Settings";

inline constexpr char kDialogTitle[] = "Database Login";
// The title of every message box the dialog shows.
inline constexpr char kMessageTitle[] = "Login";
// Every password character is shown as this one.
inline constexpr char16_t kPasswordCharacter = u'*';

// A rectangle in twips (1440 to the inch), the unit the layout is written in.
struct TwipsRect {
  int left, top, width, height;
};
// The form's font: 8 points, the classic dialog font's size, made smaller
// in half points, down to 6, while a caption does not fit its label (the
// system fonts are wider than the classic one).
inline constexpr int kFormFontHalfPoints = 16;
inline constexpr int kSmallestFormFontHalfPoints = 12;
inline constexpr int kClientWidthTwips = 3750;
inline constexpr int kClientHeightTwips = 2010;

// Converts a length in twips to device-independent pixels for a screen of
// `logical_dpi` dots per inch, rounded to the nearest pixel (halves away from
// zero). At 96 DPI this is 15 twips per pixel. A non-positive or non-finite
// `logical_dpi` is taken as 96.
int TwipsToPixels(int twips, double logical_dpi);

enum class LoginControl {
  kServerNameBox,
  kUserNameBox,
  kPasswordBox,
  kOkButton,
  kCancelButton,
  kUserNameLabel,
  kPasswordLabel,
  kServerNameLabel,
};

struct LoginControlEntry {
  LoginControl control;
  const char* name;     // the form's name ("txtServerName", "lblLabels_0", ...)
  const char* caption;  // "&" marks the access key; empty for a text box
  TwipsRect place;
  // A label's box: its access key moves the focus there. Itself otherwise.
  LoginControl buddy;
};

// The controls in tab order. Enter presses OK (the default button); Escape
// and the window's close button press Cancel. Labels take no focus.
extern const std::array<LoginControlEntry, 8> kLoginControls;

const LoginControlEntry& EntryOf(LoginControl control);

// What the user typed, as the three boxes hold it.
struct LoginEntries {
  std::u16string server_name;
  std::u16string user_id;
  std::u16string password;
};

// Why OK refuses: the box to focus, with its whole text selected, once the
// message (title kMessageTitle, one OK button, no icon) is closed.
struct EmptyBoxComplaint {
  LoginControl box;
  const char* message;
};

// OK's check: nullopt when no box is empty (blanks count as text); else the
// first empty box in the order password, user id, server name.
std::optional<EmptyBoxComplaint> FindEmptyBox(const LoginEntries& entries);

// The message shown, before anything is typed, when the installation's
// scramble key cannot be used (warning icon): saving will fail.
std::string KeyCannotBeUsedMessage(const RunError& error);

// A trapped failure while saving, as told to the user: `line` goes to
// standard error after "KestrelLogin: ", `message` to a message box
// (critical icon).
struct SaveFailureText {
  std::string line;
  std::string message;
};
SaveFailureText DescribeSaveFailure(std::string_view source, const RunError& error);

// Where the three entries go: the per-user saved-settings store. Throws
// RunError when the store refuses a write.
using LoginEntryWriter =
    std::function<void(std::string_view key_name, const std::u16string& value)>;

// SaveToRegistry: reads the scramble key (`load_key` throws RunError when it
// cannot be used: nothing is written), scrambles the password, then writes
// "NARVServerName", "NARVUserId", "NARVPassword" (scrambled), each a separate
// write; the writes after a failing one are not made. Failures are reported
// to `report` under "frmLogin.SaveToRegistry" (or "ScramblePassword").
// Returns whether all three were written.
bool SaveLogin(const LoginEntries& entries, const std::function<std::string()>& load_key,
               const LoginEntryWriter& write, const ErrorReporter& report);

// The program's exit codes.
enum LoginExitCode : int {
  kLoginSaved = 0,        // OK accepted and the login saved
  kLoginNotAccepted = 1,  // cancelled or closed
  kLoginSaveFailed = 2,   // OK accepted, saving failed (reported)
  kLoginScreenshotFailed = 3,
  kLoginBadCommandLine = 64,
};
int LoginExitCodeFor(bool login_succeeded, bool save_complete);

}  // namespace kestrel::login
