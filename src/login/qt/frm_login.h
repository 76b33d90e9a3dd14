#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <array>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "login/login_dialog_model.h"
#include "login/qt/login_run_state.h"
#include "login/qt/saved_login_store.h"
#include "platform/run_error.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrel::login {

// Shows a modal message box with one OK button and returns when it is closed.
// Injectable so tests can record messages instead of blocking.
using MessageBoxFunction = std::function<void(QWidget* parent, const QString& title,
                                              const QString& text, QMessageBox::Icon icon)>;

// The real one: a QMessageBox with one OK button.
void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon);

// What the dialog uses from outside.
struct FrmLoginServices {
  SavedLoginStore* store = nullptr;  // required; not owned
  QString key_file_path;             // the installation's scramble key file
  MessageBoxFunction message_box = ShowMessageBox;
  std::ostream* error_stream = nullptr;  // nullptr: standard error
};

// frmLogin: the "Database Login" dialog in Qt, drawing the dialog model
// (login_dialog_model.h). Enter the server name, user id and
// password; OK checks, fills the run state and saves, Cancel just hides.
//
// When it is first shown, the dialog checks the installation's scramble key
// and, when it cannot be used, says at once that the login cannot be saved
// (message box titled "Login", warning icon), before anything is typed; the
// user can still cancel.
//
// Failure reports (SaveToRegistry, ScramblePassword) go to the error stream
// as one line "KestrelLogin: error <number> in <source>: <description>" and to
// a message box titled "Login" (critical icon) saying the login was not saved.
class FrmLogin : public QDialog {
  Q_OBJECT

 public:
  FrmLogin(LoginRunState& run_state, FrmLoginServices services, QWidget* parent = nullptr);

  // false until an OK succeeds; true after one; Cancel sets it false. The
  // dialog never reads it.
  bool LoginSucceeded = false;

  // Controls, named as in the form.
  QLineEdit* const txtServerName;
  QLineEdit* const txtUserName;
  QLineEdit* const txtPassword;
  QPushButton* const cmdOK;
  QPushButton* const cmdCancel;
  // 0 "&User Name:", 1 "&Password:", 2 "&Server Name:".
  const std::array<QLabel*, 3> lblLabels;

  // OK: when none of the three boxes is empty (blanks count as text), copies
  // them into the run state, SaveToRegistry, LoginSucceeded = true, hides.
  // Otherwise shows the message for the first empty box in the order
  // password, user id, server name (title "Login"), then focuses that box
  // and selects its whole text; nothing else changes.
  void cmdOK_Click();
  // Cancel (also Escape and closing the window): LoginSucceeded = false, hides.
  void cmdCancel_Click();

  // Writes "NARVServerName", "NARVUserId", "NARVPassword" (scrambled) from the
  // run state, each a separate write. Reads the scramble key first: when it
  // is missing or malformed nothing is written. A failure is reported under
  // "frmLogin.SaveToRegistry"; the writes after a failing one are not made.
  void SaveToRegistry();

  // Whether the last SaveToRegistry wrote all three entries.
  bool LastSaveComplete() const { return last_save_complete_; }

  // The program's exit code: 0 when the login was accepted and saved, 1 when
  // it was not accepted (cancelled or closed), 2 when it was accepted but the
  // save failed (already reported).
  int ExitCode() const;

 protected:
  void reject() override;  // Escape and the window's close button
  void showEvent(QShowEvent* event) override;

 private:
  void Report(std::string_view source, const RunError& error);
  void WarnWhenTheKeyCannotBeUsed();
  void LayOut();
  QWidget* Widget(LoginControl control) const;
  // The control of lblLabels[index].
  static LoginControl LabelControl(std::size_t index);

  LoginRunState& run_state_;
  FrmLoginServices services_;
  bool last_save_complete_ = false;
  bool key_checked_ = false;
};

}  // namespace kestrel::login
