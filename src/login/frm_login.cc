/*
 * Runs the Qt login dialog: it places boxes, buttons and labels from twips, checks the entries and
 * saves them with the password scrambled. OK copies the entries into the run state, SaveToRegistry
 * reads them from there, and the dialog is then hidden whether or not the save worked.
 * LoginSucceeded and last_save_complete_ carry the outcome to ExitCode. Message boxes, the
 * settings store, the key file path and the error stream come in through services_.
 */
#include "login/frm_login.h"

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

#include "login/scramble_key.h"
#include "login/scramble_password.h"

namespace kestrel::login {
namespace {

// Shows every password character as '*', whatever the platform style uses.
class StarPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* return_data) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, return_data);
  }
};

constexpr char kSaveSource[] = "frmLogin.SaveToRegistry";

// Client area and control rectangles in twips (left, top, width, height).
struct TwipsRect {
  int left, top, width, height;
};
constexpr int kClientWidth = 3750;
constexpr int kClientHeight = 2010;
constexpr TwipsRect kTxtServerName{1305, 120, 2325, 345};
constexpr TwipsRect kTxtUserName{1290, 570, 2325, 345};
constexpr TwipsRect kTxtPassword{1290, 1020, 2325, 345};
constexpr TwipsRect kCmdOK{1140, 1500, 1140, 390};
constexpr TwipsRect kCmdCancel{2460, 1500, 1140, 390};
// The index must match lblLabels, whose order the buddies array in the constructor follows too.
constexpr std::array<TwipsRect, 3> kLabels{{
    {105, 570, 1080, 270},   // 0 &User Name:
    {120, 1020, 1080, 270},  // 1 &Password:
    {120, 135, 1080, 270},   // 2 &Server Name:
}};

}  // namespace

// The negated comparison also catches NaN, so a zero, negative or non-finite DPI falls back to 96.
// At 96 DPI one pixel is 15 twips: the client width of 3750 becomes 250 pixels.
int TwipsToPixels(int twips, double logical_dpi) {
  constexpr double kTwipsPerInch = 1440.0;
  if (!(logical_dpi > 0.0) || !std::isfinite(logical_dpi)) logical_dpi = 96.0;
  return static_cast<int>(std::lround(twips * logical_dpi / kTwipsPerInch));
}

void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.exec();
}

FrmLogin::FrmLogin(LoginRunState& run_state, FrmLoginServices services, QWidget* parent)
    : QDialog(parent),
      txtServerName(new QLineEdit(this)),
      txtUserName(new QLineEdit(this)),
      txtPassword(new QLineEdit(this)),
      // Access keys, so Alt+O and Alt+C press the buttons rather than type
      // into the focused box.
      cmdOK(new QPushButton(QStringLiteral("&OK"), this)),
      cmdCancel(new QPushButton(QStringLiteral("&Cancel"), this)),
      lblLabels{new QLabel(QStringLiteral("&User Name:"), this),
                new QLabel(QStringLiteral("&Password:"), this),
                new QLabel(QStringLiteral("&Server Name:"), this)},
      run_state_(run_state),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("Database Login"));
  // Fixed dialog border, title and close button only, no task-bar entry.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setSizeGripEnabled(false);

  txtServerName->setObjectName(QStringLiteral("txtServerName"));
  txtUserName->setObjectName(QStringLiteral("txtUserName"));
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto* star_style = new StarPasswordStyle;
  // setStyle does not take ownership, so the text box is made the style's parent and deletes it.
  star_style->setParent(txtPassword);
  txtPassword->setStyle(star_style);
  txtPassword->setEchoMode(QLineEdit::Password);

  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  cmdCancel->setAutoDefault(true);

  // In label order, not tab order. The buddy is what lets a label's access key, such as Alt+P for
  // the password, move the focus into its box.
  const std::array<QLineEdit*, 3> buddies{txtUserName, txtPassword, txtServerName};
  for (std::size_t i = 0; i < lblLabels.size(); ++i) {
    lblLabels[i]->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
    lblLabels[i]->setBuddy(buddies[i]);
    lblLabels[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLabels[i]->setFocusPolicy(Qt::NoFocus);
    // QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
    lblLabels[i]->installEventFilter(this);
  }

  setTabOrder(txtServerName, txtUserName);
  setTabOrder(txtUserName, txtPassword);
  setTabOrder(txtPassword, cmdOK);
  setTabOrder(cmdOK, cmdCancel);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  LayOut();
  txtServerName->setFocus(Qt::OtherFocusReason);
  Form_Load();
}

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
  for (double points = 8.0; points >= 6.0; points -= 0.5) {
    form_font.setPointSizeF(points);
    const QFontMetrics metrics(form_font);
    bool fits = true;
    for (std::size_t i = 0; i < lblLabels.size(); ++i) {
      // The ampersand only marks the access key and is not drawn, so it must not count towards the
      // width. At 96 DPI a label has 72 pixels for its caption.
      const QString caption = lblLabels[i]->text().remove(QLatin1Char('&'));
      fits = fits && metrics.horizontalAdvance(caption) <= px(kLabels[i].width);
    }
    // If no size fits, the loop ends with 6 points, the last one tried, still set in form_font.
    if (fits) break;
  }
  setFont(form_font);

  place(txtServerName, kTxtServerName);
  place(txtUserName, kTxtUserName);
  place(txtPassword, kTxtPassword);
  place(cmdOK, kCmdOK);
  place(cmdCancel, kCmdCancel);
  for (std::size_t i = 0; i < lblLabels.size(); ++i) place(lblLabels[i], kLabels[i]);

  setFixedSize(px(kClientWidth), px(kClientHeight));
  if (where != nullptr) {
    // width() and height() are read after setFixedSize, so the centring uses the final size.
    const QRect area = where->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void FrmLogin::Form_Load() {}

void FrmLogin::lblLabels_Click(int /*index*/) {}

bool FrmLogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (std::size_t i = 0; i < lblLabels.size(); ++i) {
      if (watched == lblLabels[i]) lblLabels_Click(static_cast<int>(i));
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Accepts only when all three boxes hold text; spaces count as text, because nothing is trimmed.
// LoginSucceeded says that the entries were accepted, not that they were saved: it is set even
// when SaveToRegistry has reported an error.
void FrmLogin::cmdOK_Click() {
  if (!txtServerName->text().isEmpty() && !txtUserName->text().isEmpty() &&
      !txtPassword->text().isEmpty()) {
    run_state_.ServerName = txtServerName->text();
    run_state_.UserId = txtUserName->text();
    run_state_.Password = txtPassword->text();
    SaveToRegistry();
    LoginSucceeded = true;
    hide();
    return;
  }

  // The server name is the case left over when the other two boxes are filled. With all three
  // empty, the password is the one complained about.
  QLineEdit* box = txtServerName;
  QString message = QStringLiteral("Server Name ID can NOT be empty, try again!");
  if (txtPassword->text().isEmpty()) {
    box = txtPassword;
    message = QStringLiteral("Password can NOT be empty, try again!");
  } else if (txtUserName->text().isEmpty()) {
    box = txtUserName;
    message = QStringLiteral("Used ID can NOT be empty, try again!");
  }
  services_.message_box(this, QStringLiteral("Login"), message, QMessageBox::NoIcon);
  box->setFocus(Qt::OtherFocusReason);
  // Moving home without selecting and then to the end with selection marks the whole text, so
  // typing replaces it.
  box->home(false);  // {Home}
  box->end(true);    // +{End}
}

void FrmLogin::cmdCancel_Click() {
  LoginSucceeded = false;
  hide();
}

// QDialog routes Esc and the close button here, so both count as a cancel.
void FrmLogin::reject() { cmdCancel_Click(); }

void FrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (key_checked_) return;
  // Set before the check is queued, so that hiding and showing the dialog again does not repeat
  // it.
  key_checked_ = true;
  // Once the dialog is on screen, so the message stands in front of it.
  QTimer::singleShot(0, this, [this] { WarnWhenTheKeyCannotBeUsed(); });
}

// Loads the key only to learn whether that throws; the result is dropped and SaveToRegistry loads
// it afresh. The dialog stays open after the warning.
void FrmLogin::WarnWhenTheKeyCannotBeUsed() {
  try {
    LoadScrambleKey(services_.key_file_path);
  } catch (const RunError& error) {
    services_.message_box(this, QStringLiteral("Login"),
                          QStringLiteral("The login cannot be saved on this installation:\n\n") +
                              QString::fromStdString(error.description()) +
                              QStringLiteral("\n\nYou can still cancel."),
                          QMessageBox::Warning);
  }
}

// Saves the entries held in run_state_, so cmdOK_Click must fill them first. The flag starts false
// and turns true only after the third write, which leaves it false on every early return or caught
// error.
void FrmLogin::SaveToRegistry() {
  last_save_complete_ = false;
  std::string key;
  try {
    key = LoadScrambleKey(services_.key_file_path);
  } catch (const RunError& error) {
    Report(kSaveSource, error);
    return;
  }
  const QString scrambled = ScramblePassword(
      run_state_.Password, key,
      [this](std::string_view source, const RunError& error) { Report(source, error); });
  // A result of another length signals failure. cmdOK_Click has ruled out an empty password, so an
  // empty result cannot pass as a match.
  if (scrambled.size() != run_state_.Password.size()) return;  // reported; never store clear text

  try {
    const QString app = QString::fromLatin1(kLoginApplication);
    const QString section = QString::fromLatin1(kLoginSection);
    services_.store->SaveSetting(app, section, QString::fromLatin1(kServerNameKey),
                                 run_state_.ServerName);
    services_.store->SaveSetting(app, section, QString::fromLatin1(kUserIdKey), run_state_.UserId);
    services_.store->SaveSetting(app, section, QString::fromLatin1(kPasswordKey), scrambled);
    last_save_complete_ = true;
  } catch (const RunError& error) {
    Report(kSaveSource, error);
  }
}

// 1 means not accepted, 0 accepted and saved, 2 accepted but not saved in full.
int FrmLogin::ExitCode() const {
  if (!LoginSucceeded) return 1;
  return last_save_complete_ ? 0 : 2;
}

void FrmLogin::Report(std::string_view source, const RunError& error) {
  const std::string line = "error " + std::to_string(error.number()) + " in " +
                           std::string(source) + ": " + error.description();
  std::ostream& out = services_.error_stream != nullptr ? *services_.error_stream : std::cerr;
  // std::endl flushes, so the line is out before the message box is opened.
  out << "KestrelLogin: " << line << std::endl;
  services_.message_box(
      this, QStringLiteral("Login"),
      QStringLiteral("The login was not saved.\n\n") + QString::fromStdString(line),
      QMessageBox::Critical);
}

}  // namespace kestrel::login
