/*
 * Draws the login dialog with Qt widgets from the toolkit-free model and carries the user's input
 * back to it. The constructor creates the widgets, wires them and lays them out; the first showing
 * then tests the scramble key. OK passes the three texts to FindEmptyBox and, when none is empty,
 * copies them to the shared run state, from which SaveToRegistry saves them through SaveLogin.
 * Errors come back through Report, which writes a line and shows a message. OK and Cancel both end
 * by hiding the dialog, and ExitCode combines LoginSucceeded with the result of the last save.
 */
#include "login/qt/frm_login.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <string>

#include "login/qt/scramble_key.h"

namespace kestrel::login {
namespace {

// Shows every password character as '*', whatever the platform style uses.
class StarPasswordStyle : public QProxyStyle {
 public:
  // Only this one hint is answered here; the others go to the base style, so the box otherwise
  // keeps the platform's look.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* return_data) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, return_data);
  }
};

// The model holds its captions and messages as narrow strings; this turns them into Qt's UTF-16.
QString Text(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Blocks until the user closes the box, which lets callers such as cmdOK_Click move the focus
// afterwards.
void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.exec();
}

// run_state is held by reference and services.store by plain pointer, so both must outlive the
// dialog. The widgets are children of the dialog, which deletes them.
FrmLogin::FrmLogin(LoginRunState& run_state, FrmLoginServices services, QWidget* parent)
    : QDialog(parent),
      txtServerName(new QLineEdit(this)),
      txtUserName(new QLineEdit(this)),
      txtPassword(new QLineEdit(this)),
      // Access keys, so Alt+O and Alt+C press the buttons rather than type
      // into the focused box.
      cmdOK(new QPushButton(Text(EntryOf(LoginControl::kOkButton).caption), this)),
      cmdCancel(new QPushButton(Text(EntryOf(LoginControl::kCancelButton).caption), this)),
      lblLabels{new QLabel(Text(EntryOf(LoginControl::kUserNameLabel).caption), this),
                new QLabel(Text(EntryOf(LoginControl::kPasswordLabel).caption), this),
                new QLabel(Text(EntryOf(LoginControl::kServerNameLabel).caption), this)},
      run_state_(run_state),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(Text(kDialogTitle));
  // Fixed dialog border, title and close button only, no task-bar entry.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setSizeGripEnabled(false);

  // Widget maps a model control to its member pointer, so it can be used only once the
  // initializers above have created the widgets.
  for (const LoginControlEntry& entry : kLoginControls)
    Widget(entry.control)->setObjectName(Text(entry.name));

  auto* star_style = new StarPasswordStyle;
  // setStyle does not take ownership, so the style is made a child of the box and is deleted with
  // it.
  star_style->setParent(txtPassword);
  txtPassword->setStyle(star_style);
  txtPassword->setEchoMode(QLineEdit::Password);

  cmdOK->setDefault(true);
  // An auto-default button becomes the default while it has the focus: Enter in a text box presses
  // OK, but Enter on a focused Cancel cancels.
  cmdOK->setAutoDefault(true);
  cmdCancel->setAutoDefault(true);

  for (std::size_t i = 0; i < lblLabels.size(); ++i) {
    // Without a buddy the "&" in a label's caption gives no working access key.
    lblLabels[i]->setBuddy(Widget(EntryOf(LabelControl(i)).buddy));
    lblLabels[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLabels[i]->setFocusPolicy(Qt::NoFocus);
  }

  // Links each control to the one before it in the table. This relies on the labels standing after
  // the last focusable entry; a label between two boxes would break the link between them.
  for (std::size_t i = 1; i < kLoginControls.size(); ++i) {
    QWidget* const next = Widget(kLoginControls[i].control);
    if (next->focusPolicy() == Qt::NoFocus) continue;  // labels take no focus
    setTabOrder(Widget(kLoginControls[i - 1].control), next);
  }

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  LayOut();
  txtServerName->setFocus(Qt::OtherFocusReason);
}

// Turns the model's twips into pixels for the dialog's screen. This runs once, from the
// constructor, so the sizes are not worked out again if the dialog moves to a screen with another
// DPI.
void FrmLogin::LayOut() {
  const QScreen* where = screen();
  const double dpi = where != nullptr ? where->logicalDotsPerInch() : 96.0;
  const auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
  const auto place = [&px](QWidget* widget, const TwipsRect& r) {
    widget->setGeometry(px(r.left), px(r.top), px(r.width), px(r.height));
  };

  // The form's font: 8 points, as the classic dialog font (in points it
  // scales with the DPI like the twips do), made smaller in half points while
  // a caption does not fit its label (platform fonts are wider than the
  // classic one).
  QFont form_font = font();
  // Tries 16 half points (8 pt), then 15 (7.5 pt), down to 12 (6 pt), and stops at the first size
  // where all three captions fit. When none does, the font stays at 6 pt.
  for (int half_points = kFormFontHalfPoints; half_points >= kSmallestFormFontHalfPoints;
       --half_points) {
    form_font.setPointSizeF(half_points / 2.0);
    const QFontMetrics metrics(form_font);
    bool fits = true;
    for (std::size_t i = 0; i < lblLabels.size(); ++i) {
      // The "&" is not drawn, so it must not count towards the width. text() returns a copy, so
      // the label keeps its access key.
      const QString caption = lblLabels[i]->text().remove(QLatin1Char('&'));
      fits = fits && metrics.horizontalAdvance(caption) <= px(EntryOf(LabelControl(i)).place.width);
    }
    if (fits) break;
  }
  setFont(form_font);

  for (const LoginControlEntry& entry : kLoginControls) place(Widget(entry.control), entry.place);

  // At 96 DPI this is 250 by 134 pixels. It comes before the move because centring uses width()
  // and height().
  setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));
  if (where != nullptr) {
    const QRect area = where->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

// Checks the boxes as they are now; on a complaint the run state and LoginSucceeded stay as they
// were.
void FrmLogin::cmdOK_Click() {
  const std::optional<EmptyBoxComplaint> complaint =
      FindEmptyBox({txtServerName->text().toStdU16String(), txtUserName->text().toStdU16String(),
                    txtPassword->text().toStdU16String()});
  if (!complaint) {
    // SaveToRegistry reads the run state and not the boxes, so these copies must come first.
    run_state_.ServerName = txtServerName->text();
    run_state_.UserId = txtUserName->text();
    run_state_.Password = txtPassword->text();
    SaveToRegistry();
    // Set even when the save failed, since it records that the entries were accepted; ExitCode
    // uses last_save_complete_ to tell the two apart. Any failure message has been closed by now,
    // so it appeared over a visible dialog.
    LoginSucceeded = true;
    hide();
    return;
  }
  // The cast holds because FindEmptyBox names only the three text boxes, which are all QLineEdits.
  auto* const box = static_cast<QLineEdit*>(Widget(complaint->box));
  services_.message_box(this, Text(kMessageTitle), Text(complaint->message), QMessageBox::NoIcon);
  box->setFocus(Qt::OtherFocusReason);
  // Moves the cursor to the start without selecting; end(true) then extends the selection from
  // there to the end.
  box->home(false);  // {Home}
  box->end(true);    // +{End}
}

void FrmLogin::cmdCancel_Click() {
  LoginSucceeded = false;
  // Hiding ends a running exec() without setting an accepted result, so callers must ask
  // LoginSucceeded or ExitCode, not exec()'s return value.
  hide();
}

// Replaces QDialog's own handling so that Escape and the close button also reset LoginSucceeded.
void FrmLogin::reject() { cmdCancel_Click(); }

void FrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the dialog again after it was hidden does not repeat the check.
  if (key_checked_) return;
  key_checked_ = true;
  // Once the dialog is on screen, so the message stands in front of it.
  QTimer::singleShot(0, this, [this] { WarnWhenTheKeyCannotBeUsed(); });
}

void FrmLogin::WarnWhenTheKeyCannotBeUsed() {
  try {
    // The key itself is dropped; only whether loading throws matters here. The dialog stays usable
    // after the warning.
    LoadScrambleKey(services_.key_file_path);
  } catch (const RunError& error) {
    services_.message_box(this, Text(kMessageTitle),
                          QString::fromStdString(KeyCannotBeUsedMessage(error)),
                          QMessageBox::Warning);
  }
}

void FrmLogin::SaveToRegistry() {
  const QString app = QString::fromLatin1(kLoginApplication);
  const QString section = QString::fromLatin1(kLoginSection);
  // SaveLogin turns a RunError into a report and a false result, which is kept for ExitCode. The
  // key file is read again here, so a key put right while the dialog was open is used.
  last_save_complete_ = SaveLogin(
      {run_state_.ServerName.toStdU16String(), run_state_.UserId.toStdU16String(),
       run_state_.Password.toStdU16String()},
      [this] { return LoadScrambleKey(services_.key_file_path); },
      [&](std::string_view key_name, const std::u16string& value) {
        services_.store->SaveSetting(
            app, section,
            QString::fromLatin1(key_name.data(), static_cast<qsizetype>(key_name.size())),
            QString::fromStdU16String(value));
      },
      [this](std::string_view source, const RunError& error) { Report(source, error); });
}

// Before any OK, LoginSucceeded is false and the login counts as not accepted; after one,
// last_save_complete_ decides between saved and failed.
int FrmLogin::ExitCode() const { return LoginExitCodeFor(LoginSucceeded, last_save_complete_); }

void FrmLogin::Report(std::string_view source, const RunError& error) {
  const SaveFailureText text = DescribeSaveFailure(source, error);
  std::ostream& out = services_.error_stream != nullptr ? *services_.error_stream : std::cerr;
  // endl flushes, so the line is out before the message box blocks.
  out << "KestrelLogin: " << text.line << std::endl;
  services_.message_box(this, Text(kMessageTitle), QString::fromStdString(text.message),
                        QMessageBox::Critical);
}

// The label cases must match the order in which the constructor fills lblLabels, and LabelControl
// must list the same order in reverse lookup.
QWidget* FrmLogin::Widget(LoginControl control) const {
  switch (control) {
    case LoginControl::kServerNameBox:
      return txtServerName;
    case LoginControl::kUserNameBox:
      return txtUserName;
    case LoginControl::kPasswordBox:
      return txtPassword;
    case LoginControl::kOkButton:
      return cmdOK;
    case LoginControl::kCancelButton:
      return cmdCancel;
    case LoginControl::kUserNameLabel:
      return lblLabels[0];
    case LoginControl::kPasswordLabel:
      return lblLabels[1];
    case LoginControl::kServerNameLabel:
      return lblLabels[2];
  }
  // Reached only for a value outside the enum; callers use the result without a null check.
  return nullptr;
}

LoginControl FrmLogin::LabelControl(std::size_t index) {
  static constexpr std::array<LoginControl, 3> kLabels{
      LoginControl::kUserNameLabel, LoginControl::kPasswordLabel, LoginControl::kServerNameLabel};
  // index must be below 3; it is not checked, and the callers loop over lblLabels.size().
  return kLabels[index];
}

}  // namespace kestrel::login
