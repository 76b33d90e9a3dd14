/*
 * Drives the real login dialog through Qt Test, feeding it keystrokes, clicks and direct slot
 * calls, then checks the run state, the settings file, the message boxes, the error stream and the
 * exit code. A test that needs a dialog builds its own Harness, which supplies a temporary folder,
 * a valid key file and a store, and hands the dialog hooks that record instead of displaying. A
 * test may damage the key or settings file after that, but before the dialog is shown, because the
 * key is checked on opening. The exit codes seen here are 0 for a saved login, 1 for a cancel and
 * 2 for an OK whose save failed.
 */
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sstream>
#include <vector>

#include "login/qt/frm_login.h"
#include "login/qt/saved_login_store.h"
#include "login/qt/scramble_password.h"
#include "login_test_support.h"
#include "platform/run_error.h"

using kestrel::RunError;
using kestrel::login::FrmLogin;
using kestrel::login::FrmLoginServices;
using kestrel::login::LoginRunState;
using kestrel::login::QSettingsLoginStore;
using kestrel::login::SavedLoginStore;
using kestrel::login::TwipsToPixels;
namespace support = kestrel::login::testing;

namespace {

// A test key (tests only; the program's key is an installation file).
constexpr char kTestKey[] = "Kx7#pQ2z";
// Content placed in the settings file before a failing save. Comparing the file with these exact
// bytes afterwards shows that a failed OK left an earlier login untouched.
const QByteArray kOldSettings = "[DBLogin]\nNARVUserId=old\n";

// One message box request as the dialog made it. The hook stores it and returns at once, so no
// modal box can block a test.
struct Message {
  QString title;
  QString text;
  QMessageBox::Icon icon;
};

// Records every SaveSetting call; optionally refuses call number `fail_at` (1-based).
class RecordingStore : public SavedLoginStore {
 public:
  // The four arguments of one accepted SaveSetting call, kept in order so that a test can check
  // both the content and the sequence.
  struct Call {
    QString application, section, key, value;
  };
  std::vector<Call> calls;
  // Call numbers start at 1, so the default 0 matches no call and nothing is refused.
  int fail_at = 0;

  void SaveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value) override {
    // The current call's number is the count of accepted calls plus one. With fail_at = 2 the
    // first call is stored, the second throws before push_back, and calls keeps a size of 1.
    if (static_cast<int>(calls.size()) + 1 == fail_at) {
      throw RunError(kestrel::kPermissionDenied, "Permission denied: refused by the test store");
    }
    calls.push_back({application, section, key, value});
  }
};

// One dialog with a temp settings file, a key file, recorded message boxes
// and a captured error stream.
struct Harness {
  // Members are built from the top down and destroyed from the bottom up. The folder must come
  // first because the two paths below are made from it, and it is removed last, after the dialog
  // and the store are gone.
  QTemporaryDir dir;
  QString settings_path = dir.filePath(QStringLiteral("login.ini"));
  QString key_path = dir.filePath(QStringLiteral("KestrelLogin.key"));
  // Owns the store, while the dialog's services carry just a raw pointer to it. It must therefore
  // outlive the dialog, which the declaration order ensures.
  std::unique_ptr<SavedLoginStore> store;
  // Recognisable starting values. A test that expects no change looks for these three strings, and
  // a successful OK must replace them.
  LoginRunState run_state{QStringLiteral("run-server"), QStringLiteral("run-user"),
                          QStringLiteral("run-pw")};
  std::vector<Message> messages;
  std::ostringstream errors;
  // Declared last so that it is destroyed first, while the store, run state, message list and
  // error stream it was given still exist.
  std::unique_ptr<FrmLogin> dialog;

  // Without an argument the dialog saves through QSettings to settings_path, and no settings file
  // is created here, so its later existence proves a write. A test passes its own store to watch
  // or refuse single calls.
  explicit Harness(std::unique_ptr<SavedLoginStore> custom_store = nullptr) {
    // The key is written with a trailing newline, so an ordinary text file with one line has to be
    // accepted as a key. The "valid" row of keyIsCheckedWhenTheDialogOpens covers the same key
    // without a newline.
    support::WriteFile(key_path, QByteArray(kTestKey) + "\n");
    store = custom_store ? std::move(custom_store)
                         : std::make_unique<QSettingsLoginStore>(settings_path);
    FrmLoginServices services;
    services.store = store.get();
    services.key_file_path = key_path;
    // The lambda keeps the address of this Harness, so the object must stay where it was built for
    // as long as the dialog lives.
    services.message_box = [this](QWidget*, const QString& title, const QString& text,
                                  QMessageBox::Icon icon) {
      messages.push_back({title, text, icon});
    };
    services.error_stream = &errors;
    dialog = std::make_unique<FrmLogin>(run_state, std::move(services));
  }

  // Shows the dialog and waits until its window is active, because keyboard focus checks through
  // QApplication::focusWidget() mean nothing before that. Returns false on timeout, so callers
  // wrap it in QVERIFY.
  bool ShowAndActivate() {
    // Qt Test fails a test whose expected message never arrives, so the warning is announced just
    // on the platform that prints it. One announcement covers one message, which is why it is
    // repeated for each showing.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
      // The offscreen platform warns when a tool window is raised on show.
      QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    }
    dialog->show();
    return QTest::qWaitForWindowActive(dialog.get());
  }

  // Sets the texts directly, without key events or focus changes. Tests about typing send keys
  // instead.
  void Fill(const QString& server, const QString& user, const QString& password) {
    dialog->txtServerName->setText(server);
    dialog->txtUserName->setText(user);
    dialog->txtPassword->setText(password);
  }

  // Reads one entry through a QSettings object of its own, from the DBLogin group of the INI file,
  // so the section name is checked along with the key. A missing file or key gives an empty
  // string.
  QString Stored(const char* key) const {
    QSettings settings(settings_path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("DBLogin"));
    return settings.value(QLatin1String(key)).toString();
  }
};

QString Scrambled(const QString& text) {
  // Independent of ScramblePassword: XOR with the repeating test key.
  QString out = text;
  // The 8 is the key length without the terminating zero that the array also holds. For "pw" the
  // results are 'p' ^ 'K' = 0x70 ^ 0x4B = 0x3B and 'w' ^ 'x' = 0x77 ^ 0x78 = 0x0F.
  for (qsizetype i = 0; i < out.size(); ++i) {
    // Works on whole UTF-16 units, so a character above 127 keeps its high bits: U+00E4 at index 1
    // becomes 0xE4 ^ 0x78 = 0x9C.
    out[i] = QChar(
        static_cast<char16_t>(out[i].unicode() ^ static_cast<unsigned char>(kTestKey[i % 8])));
  }
  return out;
}

}  // namespace

// Qt Test runs each private slot as a test and, where a slot with the same name plus _data exists,
// runs the test once per row of that table. Rows share nothing, since the tests keep their state
// in local variables.
class FrmLoginTest : public QObject {
  Q_OBJECT

 private slots:
  // --- the form -------------------------------------------------------------
  void formLooksAsDescribed() {
    Harness h;
    FrmLogin& d = *h.dialog;
    QCOMPARE(d.objectName(), QStringLiteral("frmLogin"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Database Login"));
    const Qt::WindowFlags flags = d.windowFlags();
    // The window types share bits, for example Qt::Tool contains the bit of Qt::Window, so the
    // type is masked out and compared whole instead of being tested bit by bit.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);  // no task-bar entry
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    QCOMPARE(d.txtServerName->objectName(), QStringLiteral("txtServerName"));
    QCOMPARE(d.txtUserName->objectName(), QStringLiteral("txtUserName"));
    QCOMPARE(d.txtPassword->objectName(), QStringLiteral("txtPassword"));
    QCOMPARE(d.cmdOK->text(), QStringLiteral("&OK"));
    QCOMPARE(d.cmdCancel->text(), QStringLiteral("&Cancel"));
    // The default button is the one that Return presses from a text box, which
    // enterPressesOkAndTypedTextIsSaved relies on.
    QVERIFY(d.cmdOK->isDefault());
    QVERIFY(!d.cmdCancel->isDefault());

    // Boxes start empty (not filled from saved settings).
    QVERIFY(d.txtServerName->text().isEmpty());
    QVERIFY(d.txtUserName->text().isEmpty());
    QVERIFY(d.txtPassword->text().isEmpty());

    QCOMPARE(d.txtPassword->echoMode(), QLineEdit::Password);
    d.txtPassword->setText(QStringLiteral("secret"));
    QCOMPARE(d.txtPassword->displayText(), QStringLiteral("******"));
    // The mask character comes from the widget's style and differs between styles, so the hint is
    // asked for with this very box as the widget. That way a style set on the box itself is taken
    // into account.
    QCOMPARE(d.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                               d.txtPassword),
             int{'*'});
    QCOMPARE(d.txtServerName->echoMode(), QLineEdit::Normal);
  }

  // The label index is not the order on screen: 0 is the user name and 2 the server name, although
  // the server box stands at the top.
  void labelsHaveAccessKeysAndBuddies_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("buddy");
    QTest::newRow("0 user name") << 0 << "&User Name:"
                                 << "txtUserName";
    QTest::newRow("1 password") << 1 << "&Password:"
                                << "txtPassword";
    QTest::newRow("2 server name") << 2 << "&Server Name:"
                                   << "txtServerName";
  }
  void labelsHaveAccessKeysAndBuddies() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, buddy);
    Harness h;
    QLabel* label = h.dialog->lblLabels[static_cast<std::size_t>(index)];
    QCOMPARE(label->text(), caption);
    // The buddy is what gives the '&' in a label its effect: the access key moves the focus to
    // that widget. The null check keeps the next line from dereferencing a missing buddy.
    QVERIFY(label->buddy() != nullptr);
    QCOMPARE(label->buddy()->objectName(), buddy);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
  }

  void accessKeyFocusesItsBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused");
    QTest::newRow("Alt+U") << int{Qt::Key_U} << "txtUserName";
    QTest::newRow("Alt+P") << int{Qt::Key_P} << "txtPassword";
    QTest::newRow("Alt+S") << int{Qt::Key_S} << "txtServerName";
  }
  void accessKeyFocusesItsBox() {
    QFETCH(int, key);
    QFETCH(QString, focused);
    Harness h;
    QVERIFY(h.ShowAndActivate());
    // The server box has the focus when the dialog opens, so the Alt+S row would pass without any
    // key handling. Starting from Cancel makes each row show a real move.
    h.dialog->cmdCancel->setFocus();
    QTest::keyClick(h.dialog.get(), static_cast<Qt::Key>(key), Qt::AltModifier);
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
  }

  void tabOrderIsServerUserPasswordOkCancel() {
    Harness h;
    QVERIFY(h.ShowAndActivate());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.dialog->txtServerName));
    // The last entry is the server box again, so the fifth Tab proves that the order wraps round
    // and has no further stop between Cancel and the first box.
    const std::vector<QWidget*> expected{h.dialog->txtUserName, h.dialog->txtPassword,
                                         h.dialog->cmdOK, h.dialog->cmdCancel,
                                         h.dialog->txtServerName};
    for (QWidget* next : expected) {
      // Tab goes to whichever widget has the focus at that moment, as a real key press would, so
      // one wrong stop makes the comparison fail at that step.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
  }

  // What the user sees in pixels, by the screen's logical DPI: the window and
  // a few controls (the server box at the top, the user-name label at the
  // left, Cancel at the bottom right). The layout follows the screen's DPI,
  // so at 144 DPI everything is half as large again as at 96.
  void pixelSizesFollowTheScreenDpi() {
    // One row of expected geometry for a single logical DPI.
    struct Expected {
      double dpi;
      QSize window;
      QRect server_box, user_label, cancel;
    };
    // The sizes at 144 are not simply 1.5 times the pixels at 96, as halves must be rounded: the
    // server box is 155 wide at 96, and 155 * 1.5 = 232.5 gives 233. The user label's left edge
    // goes from 7 to 10.5 and so to 11.
    const Expected table[] = {
        {96.0, QSize(250, 134), QRect(87, 8, 155, 23), QRect(7, 38, 72, 18),
         QRect(164, 100, 76, 26)},
        {144.0, QSize(375, 201), QRect(131, 12, 233, 35), QRect(11, 57, 108, 27),
         QRect(246, 150, 114, 39)},
    };
    Harness h;
    FrmLogin& d = *h.dialog;
    const double dpi = d.screen()->logicalDotsPerInch();
    const Expected* expected = nullptr;
    for (const Expected& row : table) {
      // The DPI is a double, so it is matched with a tolerance instead of ==.
      if (qFuzzyCompare(row.dpi, dpi)) expected = &row;
    }
    // A screen with another DPI fails loudly here, which also keeps the null pointer from being
    // used below.
    if (expected == nullptr)
      QFAIL(qPrintable(QStringLiteral("no pixel sizes known for %1 DPI").arg(dpi)));
    QCOMPARE(d.size(), expected->window);
    QCOMPARE(d.txtServerName->geometry(), expected->server_box);
    QCOMPARE(d.lblLabels[0]->geometry(), expected->user_label);
    QCOMPARE(d.cmdCancel->geometry(), expected->cancel);
  }

  // The form reads as a form at any DPI: a fixed window centred on the
  // screen, every control inside it and none over another, each label on the
  // row of its box and left of it, the boxes server, user, password from the
  // top, OK left of Cancel on one row below them, every caption whole.
  void controlsSitInRowsInsideTheWindow() {
    Harness h;
    FrmLogin& d = *h.dialog;
    QCOMPARE(d.minimumSize(), d.size());  // fixed border
    QCOMPARE(d.maximumSize(), d.size());
    const QPoint centre = d.screen()->availableGeometry().center();
    // One pixel of slack is allowed because QRect::center() works in whole pixels, and a window of
    // even width has no exact middle pixel.
    QVERIFY(qAbs(d.geometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(d.geometry().center().y() - centre.y()) <= 1);

    const std::vector<QWidget*> controls{d.txtServerName, d.txtUserName, d.txtPassword,
                                         d.cmdOK,         d.cmdCancel,   d.lblLabels[0],
                                         d.lblLabels[1],  d.lblLabels[2]};
    // Child geometry is given relative to the parent, so the client area starts at (0, 0) and not
    // at the window's place on the screen.
    const QRect client(QPoint(0, 0), d.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const QRect r = controls[i]->geometry();
      QVERIFY2(!r.isEmpty() && client.contains(r), qPrintable(controls[i]->objectName()));
      // Starting at i + 1 compares each pair once and never a control with itself. Eight controls
      // give 28 pairs.
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        QVERIFY2(!r.intersects(controls[j]->geometry()),
                 qPrintable(controls[i]->objectName() + QStringLiteral(" over ") +
                            controls[j]->objectName()));
      }
    }

    for (QLabel* label : d.lblLabels) {
      const QRect box = label->buddy()->geometry();
      const QRect r = label->geometry();
      // QRect::right() is the last pixel inside the rectangle (left + width - 1), so a strict
      // comparison still allows a label that ends directly beside its box.
      QVERIFY2(r.right() < box.left(), qPrintable(label->text()));
      // The label's middle must lie within the height of its box. Equal tops are not required,
      // since a label is less tall than its box and may sit a little lower.
      QVERIFY2(box.top() <= r.center().y() && r.center().y() <= box.bottom(),
               qPrintable(label->text()));
      // The '&' marks the access key and is not drawn, so counting it would make the caption seem
      // wider than it appears.
      const QString caption = label->text().remove(QLatin1Char('&'));
      QVERIFY2(label->fontMetrics().horizontalAdvance(caption) <= r.width(), qPrintable(caption));
    }

    const QRect server = d.txtServerName->geometry();
    const QRect user = d.txtUserName->geometry();
    const QRect password = d.txtPassword->geometry();
    QVERIFY(server.top() < user.top());
    QVERIFY(user.top() < password.top());
    const QRect ok = d.cmdOK->geometry();
    const QRect cancel = d.cmdCancel->geometry();
    QVERIFY(ok.top() > password.bottom());
    QCOMPARE(ok.top(), cancel.top());
    QCOMPARE(ok.size(), cancel.size());
    QVERIFY(ok.right() < cancel.left());
  }

  // A twip is 1/1440 inch, so the expected value is twips * dpi / 1440, rounded to a whole pixel:
  // 3750 * 96 / 1440 = 250.
  void twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0 << 96.0 << 0;
    QTest::newRow("one inch at 96") << 1440 << 96.0 << 96;
    QTest::newRow("15 twips is one pixel at 96") << 15 << 96.0 << 1;
    QTest::newRow("client width 3750 at 96") << 3750 << 96.0 << 250;
    QTest::newRow("client height 2010 at 96") << 2010 << 96.0 << 134;
    QTest::newRow("text box width 2325 at 96") << 2325 << 96.0 << 155;
    QTest::newRow("text box height 345 at 96") << 345 << 96.0 << 23;
    QTest::newRow("label left 105 at 96") << 105 << 96.0 << 7;
    QTest::newRow("label top 135 at 96") << 135 << 96.0 << 9;
    // This row and the next sit on either side of a half pixel: 7 * 96 / 1440 is about 0.47 and
    // gives 0, while 8 * 96 / 1440 is about 0.53 and gives 1.
    QTest::newRow("7 twips rounds down at 96") << 7 << 96.0 << 0;
    QTest::newRow("8 twips rounds up at 96") << 8 << 96.0 << 1;
    QTest::newRow("half rounds away from zero") << 1290 << 120.0 << 108;  // 107.5
    // This is the row that tells the rounding rules apart. Rounding 312.5 to the nearest even
    // number would give 312, whereas 107.5 in the row above gives 108 under both rules.
    QTest::newRow("client width at 120") << 3750 << 120.0 << 313;         // 312.5
    QTest::newRow("client width at 144") << 3750 << 144.0 << 375;
    QTest::newRow("client width at 192") << 3750 << 192.0 << 500;
    // A DPI of zero or less falls back to 96, so the result is 250 and not an empty window.
    QTest::newRow("zero dpi taken as 96") << 3750 << 0.0 << 250;
    QTest::newRow("negative dpi taken as 96") << 1440 << -1.0 << 96;
  }
  void twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
  }

  // --- OK with an empty box ------------------------------------------------
  void okWithEmptyBox_data() {
    // The rows fix the order of the checks: password first, then user, then server. With all three
    // empty the password is reported, and the server is named just when the other two are filled.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    const QString pw_msg = QStringLiteral("Password can NOT be empty, try again!");
    const QString user_msg = QStringLiteral("Used ID can NOT be empty, try again!");
    const QString server_msg = QStringLiteral("Server Name ID can NOT be empty, try again!");
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << pw_msg << "txtPassword";
    QTest::newRow("server and user empty") << ""
                                           << ""
                                           << "pw" << user_msg << "txtUserName";
    QTest::newRow("server and password empty") << ""
                                               << "me"
                                               << "" << pw_msg << "txtPassword";
    QTest::newRow("user and password empty") << "srv"
                                             << ""
                                             << "" << pw_msg << "txtPassword";
    QTest::newRow("only server empty") << ""
                                       << "me"
                                       << "pw" << server_msg << "txtServerName";
    QTest::newRow("only user empty") << "srv"
                                     << ""
                                     << "pw" << user_msg << "txtUserName";
    QTest::newRow("only password empty") << "srv"
                                         << "me"
                                         << "" << pw_msg << "txtPassword";
    // A single blank counts as filled. The blank password and server pass, and the empty user name
    // is the one reported.
    QTest::newRow("blank server, empty user") << " "
                                              << ""
                                              << " " << user_msg << "txtUserName";
  }
  void okWithEmptyBox() {
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    Harness h;
    QVERIFY(h.ShowAndActivate());
    h.Fill(server, user, password);
    // Moves the focus onto the button first, so that finding it in the named box afterwards proves
    // that the dialog put it there.
    h.dialog->cmdOK->setFocus();
    QTest::mouseClick(h.dialog->cmdOK, Qt::LeftButton);

    // One click gives one message, however many boxes are empty, because the first failed check
    // ends the attempt.
    QCOMPARE(h.messages.size(), std::size_t{1});
    QCOMPARE(h.messages[0].title, QStringLiteral("Login"));
    QCOMPARE(h.messages[0].text, message);
    QCOMPARE(h.messages[0].icon, QMessageBox::NoIcon);

    auto* box = h.dialog->findChild<QLineEdit*>(focused);
    QVERIFY(box != nullptr);
    // The dialog's own focus widget and the application's are checked separately: the first holds
    // even in an inactive window, the second needs the window to be active.
    QCOMPARE(h.dialog->focusWidget(), static_cast<QWidget*>(box));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    QCOMPARE(box->selectedText(), box->text());  // whole text selected
    QCOMPARE(box->cursorPosition(), box->text().size());

    // Nothing else changed.
    QVERIFY(h.dialog->isVisible());
    QVERIFY(!h.dialog->LoginSucceeded);
    QCOMPARE(h.run_state.ServerName, QStringLiteral("run-server"));
    QCOMPARE(h.run_state.UserId, QStringLiteral("run-user"));
    QCOMPARE(h.run_state.Password, QStringLiteral("run-pw"));
    // The harness does not create this file, so its absence shows that the store was never written
    // to.
    QVERIFY(!QFile::exists(h.settings_path));
    QVERIFY(h.errors.str().empty());
  }

  // --- OK that saves ---------------------------------------------------------
  void okSavesLogin_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "SQLSERVER01"
                           << "jsmith"
                           << "hunter2";
    QTest::newRow("blanks kept as typed") << "  srv 1 "
                                          << " j smith "
                                          << " ";
    // One character longer than the key, so the ninth character starts the key again: 'I' ^ 'K' =
    // 0x49 ^ 0x4B = 0x02.
    QTest::newRow("9-char password") << "srv"
                                     << "me"
                                     << "ABCDEFGHI";
    // A character equal to its key character scrambles to code 0. Here that happens at each of the
    // ten positions, since the last two repeat the start of the key, and the stored value must
    // still be ten characters long.
    QTest::newRow("password chars equal to key chars (code 0)") << "srv"
                                                                << "me"
                                                                << "Kx7#pQ2zKx";
    QTest::newRow("password equal to key") << "srv"
                                           << "me" << QString::fromLatin1(kTestKey);
    // The bytes are written as UTF-8 escapes, so the test does not depend on the encoding of the
    // source file. The escapes end correctly because the letters after them are not hex digits.
    QTest::newRow("non-ascii") << QString::fromUtf8("s\xC3\xA9rv") << "me"
                               << QString::fromUtf8("p\xC3\xA4ss");
  }
  void okSavesLogin() {
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    Harness h;
    QVERIFY(h.ShowAndActivate());
    h.Fill(server, user, password);
    QTest::mouseClick(h.dialog->cmdOK, Qt::LeftButton);

    QVERIFY(h.messages.empty());
    QVERIFY2(h.errors.str().empty(), h.errors.str().c_str());
    QVERIFY(h.dialog->LoginSucceeded);
    QVERIFY(!h.dialog->isVisible());
    QVERIFY(h.dialog->LastSaveComplete());
    QCOMPARE(h.dialog->ExitCode(), 0);

    QCOMPARE(h.run_state.ServerName, server);
    QCOMPARE(h.run_state.UserId, user);
    QCOMPARE(h.run_state.Password, password);

    QCOMPARE(h.Stored("NARVServerName"), server);
    QCOMPARE(h.Stored("NARVUserId"), user);
    const QString stored_password = h.Stored("NARVPassword");
    // The expected value comes from the separate Scrambled() helper, so an error in
    // ScramblePassword cannot hide by appearing on both sides.
    QCOMPARE(stored_password, Scrambled(password));
    QCOMPARE(stored_password.size(), password.size());
    QVERIFY(stored_password != password);
    // XOR with the same key twice gives the original back, (p ^ k) ^ k = p, so the scrambling
    // function also serves to read the password.
    QCOMPARE(kestrel::login::ScramblePassword(stored_password, kTestKey, {}), password);
    // A very short or blank password could turn up in the file by chance, as the blank in "  srv 1
    // " would, so the search is made from three characters on.
    if (password.trimmed().size() >= 3) {
      QVERIFY(!support::ReadFile(h.settings_path).contains(password.toUtf8()));  // never in clear
    }
    // Hiding keeps the text for a later showing.
    QCOMPARE(h.dialog->txtServerName->text(), server);
    QCOMPARE(h.dialog->txtPassword->text(), password);
  }

  // At positions 1 to 7 the password matches the key and gives code 0. Position 0 differs from the
  // key, and position 8 meets the key's first character again, giving '9' ^ 'K' = 0x72.
  void passwordWithCode0SurvivesTheFileWhole() {
    Harness h;
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), QStringLiteral("xx7#pQ2z9"));
    // Calls the handler directly, so the dialog does not have to be shown or active.
    h.dialog->cmdOK_Click();
    const QString stored = h.Stored("NARVPassword");
    // A value cut off at its first code 0 would have length 1 here, so the full length and the
    // last character together show that the zeros survive the INI file.
    QCOMPARE(stored.size(), 9);
    QCOMPARE(stored.at(1).unicode(), char16_t{0});
    QCOMPARE(stored.at(7).unicode(), char16_t{0});
    QCOMPARE(stored.at(8).unicode(), char16_t{'9' ^ 'K'});
  }

  void enterPressesOkAndTypedTextIsSaved() {
    Harness h;
    QVERIFY(h.ShowAndActivate());
    QTest::keyClicks(h.dialog->txtServerName, QStringLiteral("srv"));
    // From here on the keys go to whichever widget has the focus, so the texts reach the right
    // boxes just as long as the tab order is server, user, password.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("me"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw"));
    // Return is pressed in the password box, not on OK, and has to reach the default button from
    // there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(h.dialog->LoginSucceeded);
    QVERIFY(!h.dialog->isVisible());
    QCOMPARE(h.Stored("NARVUserId"), QStringLiteral("me"));
  }

  void writesThreeEntriesInOrder() {
    auto recording = std::make_unique<RecordingStore>();
    // Ownership moves into the Harness on the next line, so a plain pointer is kept to look at the
    // calls. It stays valid for as long as h does.
    RecordingStore* store = recording.get();
    Harness h(std::move(recording));
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), QStringLiteral("pw"));
    h.dialog->cmdOK_Click();
    QCOMPARE(store->calls.size(), std::size_t{3});
    const char* keys[] = {"NARVServerName", "NARVUserId", "NARVPassword"};
    const QString values[] = {QStringLiteral("srv"), QStringLiteral("me"),
                              Scrambled(QStringLiteral("pw"))};
    // Checked by position, so the order counts as much as the content: server, user, then the
    // scrambled password. The store receives the password already scrambled.
    for (std::size_t i = 0; i < 3; ++i) {
      QCOMPARE(store->calls[i].application, QStringLiteral("ZODOZUZarededArezozeri"));
      QCOMPARE(store->calls[i].section, QStringLiteral("DBLogin"));
      QCOMPARE(store->calls[i].key, QString::fromLatin1(keys[i]));
      QCOMPARE(store->calls[i].value, values[i]);
    }
  }

  void failedWriteStopsLaterWrites_data() {
    QTest::addColumn<int>("fail_at");
    QTest::newRow("server name refused") << 1;
    QTest::newRow("user id refused") << 2;
    QTest::newRow("password refused") << 3;
  }
  // Refuses one of the three writes and checks that the save ends there with a single report.
  // Entries accepted earlier stay: with fail_at = 3 the server and user remain recorded, without a
  // password.
  void failedWriteStopsLaterWrites() {
    QFETCH(int, fail_at);
    auto recording = std::make_unique<RecordingStore>();
    recording->fail_at = fail_at;
    RecordingStore* store = recording.get();
    Harness h(std::move(recording));
    QVERIFY(h.ShowAndActivate());
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), QStringLiteral("pw"));
    h.dialog->cmdOK_Click();
    // The refused call is not recorded, so refusing the first write leaves 0 calls and refusing
    // the third leaves 2.
    QCOMPARE(static_cast<int>(store->calls.size()), fail_at - 1);
    QCOMPARE(h.messages.size(), std::size_t{1});
    QVERIFY(h.dialog->LoginSucceeded);  // the description: still raised
    QVERIFY(!h.dialog->isVisible());
    QCOMPARE(h.dialog->ExitCode(), 2);
    // The whole stream is compared, so the report must be one line with the error number, the
    // place and the description carried by the thrown RunError.
    QCOMPARE(
        QString::fromStdString(h.errors.str()),
        QStringLiteral(
            "KestrelLogin: error 70 in frmLogin.SaveToRegistry: Permission denied: refused by the "
            "test store\n"));
  }

  // --- Cancel -------------------------------------------------------------------
  void cancelAfterOk_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "click";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("window closed") << "close";
  }
  // Uses the same dialog twice, first accepted and then cancelled, to show that a cancel takes
  // back LoginSucceeded and the exit code but leaves the saved and running login as they were.
  void cancelAfterOk() {
    QFETCH(QString, how);
    Harness h;
    QVERIFY(h.ShowAndActivate());
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), QStringLiteral("pw"));
    h.dialog->cmdOK_Click();
    QVERIFY(h.dialog->LoginSucceeded);
    const QByteArray saved = support::ReadFile(h.settings_path);
    QVERIFY(!saved.isEmpty());

    QVERIFY(h.ShowAndActivate());
    // The new texts differ from the saved ones, so a cancel that saved anything would show up in
    // the run state or in the file.
    h.Fill(QStringLiteral("other"), QStringLiteral("other"), QStringLiteral("other"));
    if (how == QStringLiteral("click")) {
      QTest::mouseClick(h.dialog->cmdCancel, Qt::LeftButton);
    } else if (how == QStringLiteral("escape")) {
      // Escape is sent to a text box, so it must pass through the box and reach the dialog as a
      // cancel.
      QTest::keyClick(h.dialog->txtUserName, Qt::Key_Escape);
    } else {
      QVERIFY(h.dialog->close());
    }
    QVERIFY(!h.dialog->LoginSucceeded);
    QVERIFY(!h.dialog->isVisible());
    QCOMPARE(h.dialog->ExitCode(), 1);
    QCOMPARE(h.run_state.ServerName, QStringLiteral("srv"));  // not changed by Cancel
    QCOMPARE(h.run_state.Password, QStringLiteral("pw"));
    // Compares whole files, so an added, removed or rewritten entry would be noticed as well.
    QCOMPARE(support::ReadFile(h.settings_path), saved);  // nothing saved
    QVERIFY(h.messages.empty());
  }

  void cancelOnFreshDialog() {
    Harness h;
    QVERIFY(h.ShowAndActivate());
    QTest::mouseClick(h.dialog->cmdCancel, Qt::LeftButton);
    QVERIFY(!h.dialog->LoginSucceeded);
    QCOMPARE(h.dialog->ExitCode(), 1);
    QVERIFY(!QFile::exists(h.settings_path));
    QCOMPARE(h.run_state.UserId, QStringLiteral("run-user"));
  }

  // --- failures -------------------------------------------------------------------
  void saveFailures_data() {
    // Each row names a kind of damage, the error number expected on the error stream and a part of
    // the description. The number is 70 for a refused write, 53 for a missing key file and 5 for a
    // key of the wrong form.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("detail");  // part of the reported description
    QTest::newRow("read-only settings file")
        << "read-only" << 70 << "cannot write the settings store";
    QTest::newRow("settings path under a regular file")
        << "under-file" << 70 << "Permission denied";
    QTest::newRow("missing key file") << "no-key" << 53 << "File not found: scramble key file";
    QTest::newRow("key of 7 chars") << "key-7" << 5 << "Malformed scramble key";
    QTest::newRow("key with a non-printable char") << "key-tab" << 5 << "Malformed scramble key";
    QTest::newRow("key of 9 chars") << "key-9" << 5 << "Malformed scramble key";
  }
  void saveFailures() {
    QFETCH(QString, kind);
    QFETCH(int, number);
    QFETCH(QString, detail);
    Harness h;
    if (kind == QStringLiteral("under-file")) {
      QVERIFY(support::WriteFile(h.dir.filePath(QStringLiteral("plain")), "x"));
      // The assignment destroys the store that the first dialog was given, so that dialog must be
      // replaced before anything is shown or pressed. "plain" is a file, so no folder of that name
      // can hold login.ini.
      h.store =
          std::make_unique<QSettingsLoginStore>(h.dir.filePath(QStringLiteral("plain/login.ini")));
      // Rebuild the dialog on the new store.
      FrmLoginServices services;
      services.store = h.store.get();
      services.key_file_path = h.key_path;
      services.message_box = [&h](QWidget*, const QString& title, const QString& text,
                                  QMessageBox::Icon icon) {
        h.messages.push_back({title, text, icon});
      };
      services.error_stream = &h.errors;
      h.dialog = std::make_unique<FrmLogin>(h.run_state, std::move(services));
    } else {
      // An earlier login is put in place so that the end of the test can show it unchanged. The
      // under-file case has its settings path elsewhere and skips this.
      QVERIFY(support::WriteFile(h.settings_path, kOldSettings));
    }
    if (kind == QStringLiteral("read-only")) {
      QVERIFY(QFile::setPermissions(h.settings_path, QFileDevice::ReadOwner));
      // For a user such as root the file stays writable despite its permissions, and the save
      // would succeed, so the case is skipped.
      if (support::PermissionBitsIgnored(h.settings_path))
        QSKIP("this user ignores permission bits (root)");
    } else if (kind == QStringLiteral("no-key")) {
      QVERIFY(QFile::remove(h.key_path));
    } else if (kind == QStringLiteral("key-7")) {
      QVERIFY(support::WriteFile(h.key_path, "Kx7#pQ2\n"));
    } else if (kind == QStringLiteral("key-tab")) {
      // With the tab in place of '#' the key still has 8 characters, so it is the check of the
      // characters that must reject it, not the length.
      QVERIFY(support::WriteFile(h.key_path, "Kx7\tpQ2z\n"));
    } else if (kind == QStringLiteral("key-9")) {
      QVERIFY(support::WriteFile(h.key_path, "Kx7#pQ2z9\n"));
    }

    QVERIFY(h.ShowAndActivate());
    // A key that cannot be used is told as the dialog opens, and again on OK.
    const bool key_fault =
        kind.startsWith(QStringLiteral("key")) || kind == QStringLiteral("no-key");
    // The warning may arrive from the event loop after the window is active, so the count is
    // polled for a while instead of being read once.
    QTRY_COMPARE(h.messages.size(), std::size_t{key_fault ? 1u : 0u});
    if (key_fault) {
      QCOMPARE(h.messages[0].icon, QMessageBox::Warning);
      // Cleared so that messages[0] below is the report from OK and not the warning given on
      // opening.
      h.messages.clear();
    }
    const QString password = QStringLiteral("sw0rdfish");
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), password);
    QTest::mouseClick(h.dialog->cmdOK, Qt::LeftButton);

    // Told in a message box and on standard error.
    QCOMPARE(h.messages.size(), std::size_t{1});
    QCOMPARE(h.messages[0].title, QStringLiteral("Login"));
    QCOMPARE(h.messages[0].icon, QMessageBox::Critical);
    QVERIFY2(h.messages[0].text.startsWith(QStringLiteral("The login was not saved.")),
             qPrintable(h.messages[0].text));
    QVERIFY(h.messages[0].text.contains(QStringLiteral("in frmLogin.SaveToRegistry")));
    QVERIFY2(h.messages[0].text.contains(detail), qPrintable(h.messages[0].text));
    const QString errors = QString::fromStdString(h.errors.str());
    QVERIFY2(errors.startsWith(
                 QStringLiteral("KestrelLogin: error %1 in frmLogin.SaveToRegistry: ").arg(number)),
             qPrintable(errors));
    QVERIFY(errors.contains(detail));
    // One newline means one report line, so a failure is not reported twice on the error stream.
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);

    // Nothing saved; the password never in clear; the OK still counts.
    if (kind != QStringLiteral("under-file"))
      QCOMPARE(support::ReadFile(h.settings_path), kOldSettings);
    QVERIFY(!errors.contains(password));
    QVERIFY(!h.messages[0].text.contains(password));
    QVERIFY(h.dialog->LoginSucceeded);
    QVERIFY(!h.dialog->isVisible());
    // This is what separates exit code 2 from 0: LoginSucceeded tells that OK was accepted,
    // LastSaveComplete whether the login reached the store. The run state below is updated even
    // though the save failed.
    QVERIFY(!h.dialog->LastSaveComplete());
    QCOMPARE(h.dialog->ExitCode(), 2);
    QCOMPARE(h.run_state.Password, password);
  }

  // The key is checked when the dialog opens, before anything is typed; the
  // dialog stays open and Cancel still works.
  void keyIsCheckedWhenTheDialogOpens_data() {
    QTest::addColumn<QByteArray>("key_file");  // empty: no key file
    QTest::addColumn<QString>("detail");       // empty: no message
    QTest::newRow("missing") << QByteArray() << "File not found: scramble key file";
    QTest::newRow("7 characters") << QByteArray("Kx7#pQ2\n") << "Malformed scramble key";
    // The first line alone would be a valid key, so this row shows that the reader looks at the
    // whole file and does not stop at the first newline.
    QTest::newRow("two lines") << QByteArray("Kx7#pQ2z\nmore\n") << "Malformed scramble key";
    QTest::newRow("valid") << QByteArray(kTestKey) << "";
    // Reading a FIFO would freeze the dialog: it is told like a bad key file.
    QTest::newRow("FIFO") << QByteArray("<fifo>") << "Not a regular file: scramble key file";
  }
  void keyIsCheckedWhenTheDialogOpens() {
    QFETCH(QByteArray, key_file);
    QFETCH(QString, detail);
    Harness h;
    if (key_file.isEmpty()) {
      QVERIFY(QFile::remove(h.key_path));
    } else if (key_file == "<fifo>") {
#ifdef Q_OS_UNIX
      // The harness has already put a regular key file at this path, and it has to go before a
      // FIFO can be made there.
      QVERIFY(QFile::remove(h.key_path));
      QVERIFY(support::MakeFifo(h.key_path));
#else
      QSKIP("FIFOs are POSIX");
#endif
    } else {
      QVERIFY(support::WriteFile(h.key_path, key_file));
    }
    QVERIFY(h.messages.empty());  // nothing before it opens
    QVERIFY(h.ShowAndActivate());
    if (detail.isEmpty()) {
      // Proving that no message comes needs time for a delayed one to arrive, so the event loop
      // runs for 50 ms before the check.
      QTest::qWait(50);
      QVERIFY(h.messages.empty());
      return;
    }
    QTRY_COMPARE(h.messages.size(), std::size_t{1});
    QCOMPARE(h.messages[0].title, QStringLiteral("Login"));
    QCOMPARE(h.messages[0].icon, QMessageBox::Warning);
    QVERIFY2(h.messages[0].text.startsWith(QStringLiteral("The login cannot be saved")),
             qPrintable(h.messages[0].text));
    QVERIFY2(h.messages[0].text.contains(detail), qPrintable(h.messages[0].text));
    // "Kx7" begins each bad key used here, so its absence shows that the warning does not quote
    // the file's content.
    QVERIFY(!h.messages[0].text.contains(QStringLiteral("Kx7")));  // never the key itself
    QVERIFY(h.dialog->isVisible());
    QVERIFY(h.dialog->txtServerName->text().isEmpty());

    // Shown again later, it does not repeat itself.
    h.dialog->hide();
    QVERIFY(h.ShowAndActivate());
    // Gives a second, delayed warning the chance to appear. The count must still be 1.
    QTest::qWait(50);
    QCOMPARE(h.messages.size(), std::size_t{1});

    QTest::mouseClick(h.dialog->cmdCancel, Qt::LeftButton);
    QVERIFY(!h.dialog->isVisible());
    QCOMPARE(h.dialog->ExitCode(), 1);
    // The warning on opening goes to a message box alone. The error stream is written when a save
    // fails, and no save was tried here.
    QVERIFY(h.errors.str().empty());
  }

  // Alt+O and Alt+C press the buttons; nothing is typed into the focused box.
  void buttonAccessKeysPressTheButtons_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Alt+O") << int{Qt::Key_O} << true;
    QTest::newRow("Alt+C") << int{Qt::Key_C} << false;
  }
  void buttonAccessKeysPressTheButtons() {
    QFETCH(int, key);
    QFETCH(bool, accepted);
    Harness h;
    QVERIFY(h.ShowAndActivate());
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), QStringLiteral("pw"));
    // Puts the focus in a text box, where a letter that was not taken as an access key could be
    // typed. The text must still be "pw" afterwards.
    h.dialog->txtPassword->setFocus();
    QTest::keyClick(h.dialog.get(), static_cast<Qt::Key>(key), Qt::AltModifier);
    QCOMPARE(h.dialog->txtPassword->text(), QStringLiteral("pw"));
    QTRY_VERIFY(!h.dialog->isVisible());  // a mnemonic animates the click first
    QCOMPARE(h.dialog->LoginSucceeded, accepted);
    QCOMPARE(h.dialog->ExitCode(), accepted ? 0 : 1);
    // After a cancel no entry exists, so Stored() returns an empty string, which also shows that
    // Alt+C did not save.
    QCOMPARE(h.Stored("NARVUserId"), accepted ? QStringLiteral("me") : QString());
  }

  // The program runs the dialog with exec() and exits with ExitCode().
  void execReturnsWhenOkOrCancelHides_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("OK saves: 0") << true << 0;
    QTest::newRow("Cancel: 1") << false << 1;
  }
  void execReturnsWhenOkOrCancelHides() {
    QFETCH(bool, ok);
    QFETCH(int, exit_code);
    Harness h;
    h.Fill(QStringLiteral("srv"), QStringLiteral("me"), QStringLiteral("pw"));
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
      QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    }
    // exec() does not return while the dialog is open, so the click is queued beforehand and runs
    // once the dialog's own event loop starts.
    QTimer::singleShot(0, h.dialog.get(),
                       [&h, ok] { (ok ? h.dialog->cmdOK : h.dialog->cmdCancel)->click(); });
    // Returns when the click handler hides the dialog. If a handler left it visible, this call
    // would keep waiting.
    h.dialog->exec();
    QVERIFY(!h.dialog->isVisible());
    QCOMPARE(h.dialog->ExitCode(), exit_code);
  }

  void labelClickDoesNothing() {
    Harness h;
    QVERIFY(h.ShowAndActivate());
    // Label 1 has the password box as its buddy. Clicking it must neither fill a box nor act as a
    // button.
    QTest::mouseClick(h.dialog->lblLabels[1], Qt::LeftButton);
    QVERIFY(h.dialog->txtServerName->text().isEmpty());
    QVERIFY(h.messages.empty());
    QVERIFY(!h.dialog->LoginSucceeded);
    QVERIFY(h.dialog->isVisible());
  }
};

QTEST_MAIN(FrmLoginTest)
#include "login_frm_test.moc"
