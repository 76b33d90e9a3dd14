/*
 * Runs the login form as a modal Win32 dialog and turns its outcome into an exit code.
 * RunLoginWindow passes the address of a DialogState through WM_INITDIALOG into DWLP_USER, where
 * DialogProcedure finds it for later messages. SetUp lays the controls out from kLoginControls,
 * and a posted message then tries the key file. OK collects the boxes and hands them to SaveLogin
 * with callbacks for the key, the registry and errors; the flags it leaves in the state are read
 * once the dialog has ended.
 */
#include "login/win32/login_window.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "login/login_dialog_model.h"
#include "login/scramble_key_file.h"
#include "login/win32/login_dialog_ids.h"
#include "login/win32/saved_login_registry.h"
#include "platform/windows/win32.h"

// After windows.h, which it needs.
#include <commctrl.h>

namespace kestrel::login {
namespace {

// Posted once the dialog is on screen, so the key warning stands in front of it.
constexpr UINT kCheckKeyMessage = WM_APP + 1;

// Lives on RunLoginWindow's stack for the whole modal run, so the dialog can hold a plain pointer
// to it. There are two flags because OK can be accepted while the saving fails.
struct DialogState {
  std::string key_file_path;
  bool login_succeeded = false;
  bool save_complete = false;
};

int ControlId(LoginControl control) {
  switch (control) {
    case LoginControl::kServerNameBox:
      return IDC_SERVER_NAME;
    case LoginControl::kUserNameBox:
      return IDC_USER_NAME;
    case LoginControl::kPasswordBox:
      return IDC_PASSWORD;
    case LoginControl::kOkButton:
      return IDOK;
    case LoginControl::kCancelButton:
      return IDCANCEL;
    case LoginControl::kUserNameLabel:
      return IDC_USER_NAME_LABEL;
    case LoginControl::kPasswordLabel:
      return IDC_PASSWORD_LABEL;
    case LoginControl::kServerNameLabel:
      return IDC_SERVER_NAME_LABEL;
  }
  return 0;
}

// A label's buddy is the box it stands for; a box or button is its own buddy.
bool IsLabel(const LoginControlEntry& entry) { return entry.buddy != entry.control; }

std::u16string BoxText(HWND dialog, LoginControl box) {
  HWND control = ::GetDlgItem(dialog, ControlId(box));
  const int length = ::GetWindowTextLengthW(control);
  // The extra element is room for the terminator that GetWindowTextW writes. The resize below
  // drops it and keeps the count really copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  return std::u16string(text.begin(), text.end());
}

void ShowMessage(HWND dialog, const std::string& text, UINT icon) {
  ::MessageBoxW(dialog, WideFromUtf8(text).c_str(), WideFromUtf8(kMessageTitle).c_str(),
                MB_OK | icon);
}

// The form's font by the model's rule (kFormFontHalfPoints). Owned by the
// dialog; deleted when it ends.
HFONT FittingFont(HWND dialog, double dpi) {
  LOGFONTW face{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof face,
               &face);
  HDC context = ::GetDC(dialog);
  HFONT font = nullptr;
  // Goes from the largest size down and stops at the first where every label fits its width. If
  // none does, the smallest size is kept.
  for (int half_points = kFormFontHalfPoints; half_points >= kSmallestFormFontHalfPoints;
       --half_points) {
    // The font of the previous round can be deleted here because the end of that round selected it
    // out of the context.
    if (font != nullptr) ::DeleteObject(font);
    // A half point is 1/144 inch, so 17 half points at 96 DPI give 11.33, rounded to 11. The minus
    // sign asks for character height instead of cell height.
    face.lfHeight = -static_cast<LONG>(std::lround(half_points * dpi / 144.0));
    font = ::CreateFontIndirectW(&face);
    HGDIOBJ previous = ::SelectObject(context, font);
    bool fits = true;
    for (const LoginControlEntry& entry : kLoginControls) {
      if (entry.buddy == entry.control) continue;  // only the labels
      std::wstring caption = WideFromUtf8(entry.caption);
      // The ampersand marks the access key and is not drawn, so measuring it would make the label
      // look too wide.
      std::erase(caption, L'&');
      SIZE extent{};
      ::GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &extent);
      fits = fits && extent.cx <= TwipsToPixels(entry.place.width, dpi);
    }
    ::SelectObject(context, previous);
    if (fits) break;
  }
  ::ReleaseDC(dialog, context);
  return font;
}

// Captions, layout in pixels of the screen's DPI, tab order (each label just
// before its box, so its access key moves the focus there), the client size,
// centred on the screen.
void SetUp(HWND dialog) {
  ::SetWindowTextW(dialog, WideFromUtf8(kDialogTitle).c_str());
  HDC screen = ::GetDC(nullptr);
  const double dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };

  HFONT font = FittingFont(dialog, dpi);
  ::SetPropW(dialog, L"KestrelFont", font);
  // Tab order follows the window order, so each control is inserted right behind the one placed
  // before it, starting from the top.
  HWND previous = HWND_TOP;
  const auto place_next = [&](const LoginControlEntry& entry) {
    HWND control = ::GetDlgItem(dialog, ControlId(entry.control));
    if (*entry.caption != '\0') ::SetWindowTextW(control, WideFromUtf8(entry.caption).c_str());
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowPos(control, previous, px(entry.place.left), px(entry.place.top),
                   px(entry.place.width), px(entry.place.height), SWP_NOACTIVATE);
    previous = control;
  };
  for (const LoginControlEntry& entry : kLoginControls) {
    if (IsLabel(entry)) continue;
    for (const LoginControlEntry& label : kLoginControls) {
      if (IsLabel(label) && label.buddy == entry.control) place_next(label);
    }
    place_next(entry);
  }
  ::SendDlgItemMessageW(dialog, ControlId(LoginControl::kPasswordBox), EM_SETPASSWORDCHAR,
                        kPasswordCharacter, 0);

  // The layout gives the client area. AdjustWindowRectEx grows this rectangle to the outer window,
  // which can make left and top negative, hence the subtractions below.
  RECT frame{0, 0, px(kClientWidthTwips), px(kClientHeightTwips)};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ::SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The line for stderr is written and flushed first, since the message box blocks until the user
// answers it.
void Report(HWND dialog, std::string_view source, const RunError& error) {
  const SaveFailureText text = DescribeSaveFailure(source, error);
  std::fprintf(stderr, "KestrelLogin: %s\n", text.line.c_str());
  std::fflush(stderr);
  ShowMessage(dialog, text.message, MB_ICONERROR);
}

void OnOk(HWND dialog, DialogState& state) {
  const LoginEntries entries{BoxText(dialog, LoginControl::kServerNameBox),
                             BoxText(dialog, LoginControl::kUserNameBox),
                             BoxText(dialog, LoginControl::kPasswordBox)};
  // Returning here skips EndDialog: the dialog stays open, nothing is saved and both flags keep
  // their values.
  if (const std::optional<EmptyBoxComplaint> complaint = FindEmptyBox(entries)) {
    ShowMessage(dialog, complaint->message, 0);
    HWND box = ::GetDlgItem(dialog, ControlId(complaint->box));
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    ::SendMessageW(box, EM_SETSEL, 0, -1);  // {Home}+{End}
    return;
  }
  // The key read when the dialog opened was not kept. This callback reads the file at the time it
  // is called, so a key file replaced in the meantime counts.
  state.save_complete = SaveLogin(
      entries, [&state] { return ReadScrambleKeyFile(state.key_file_path); },
      [](std::string_view key_name, const std::u16string& value) {
        SaveSettingInRegistry(kLoginApplication, kLoginSection, key_name, value);
      },
      [dialog](std::string_view source, const RunError& error) { Report(dialog, source, error); });
  // Set whatever SaveLogin returned, because the login was accepted either way; save_complete
  // carries the difference.
  state.login_succeeded = true;
  ::EndDialog(dialog, 0);
}

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Still null for messages that come before WM_INITDIALOG, such as WM_SETFONT, and during
  // WM_INITDIALOG itself, as the pointer is read before that case stores it.
  auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetUp(dialog);
      ::PostMessageW(dialog, kCheckKeyMessage, 0, 0);
      ::SetFocus(::GetDlgItem(dialog, ControlId(kLoginControls.front().control)));
      return FALSE;  // the focus is set
    case kCheckKeyMessage:
      // The dialog manager shows the dialog only once its queue is empty:
      // show it now, so the warning stands in front of it.
      ::ShowWindow(dialog, SW_SHOW);
      ::UpdateWindow(dialog);
      try {
        // Called only for the exception it may throw; the key is discarded. After the warning the
        // dialog stays open and usable.
        ReadScrambleKeyFile(state->key_file_path);
      } catch (const RunError& error) {
        ShowMessage(dialog, KeyCannotBeUsedMessage(error), MB_ICONWARNING);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        OnOk(dialog, *state);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {  // the Cancel button and Escape
        state->login_succeeded = false;
        ::EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    // Controls do not own a font given by WM_SETFONT, so it is deleted here. RemovePropW hands the
    // font back as it removes the property.
    case WM_DESTROY:
      ::DeleteObject(::RemovePropW(dialog, L"KestrelFont"));
      return FALSE;
    // Sent on as IDCANCEL so that closing the window and pressing Cancel take one path.
    case WM_CLOSE:  // the window's close button
      ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int RunLoginWindow(const std::string& key_file_path) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  DialogState state{key_file_path};
  // The dialog ends itself with result 0, so -1 can only mean that it was not created. The call
  // returns after the dialog is gone, which makes the state final for the exit code.
  if (::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LOGIN), nullptr,
                        DialogProcedure, reinterpret_cast<LPARAM>(&state)) == -1) {
    std::fprintf(stderr, "KestrelLogin: cannot show the dialog (error %lu)\n", ::GetLastError());
    return kLoginNotAccepted;
  }
  return LoginExitCodeFor(state.login_succeeded, state.save_complete);
}

}  // namespace kestrel::login
