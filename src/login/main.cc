// KestrelLogin: shows frmLogin so a user can enter and save the database
// login. Exit code 0 when the login was saved, 1 when cancelled or closed,
// 2 when OK was accepted but saving failed (reported), 3 when a screenshot
// could not be written, 64 for a bad command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <iostream>

#include "kestrel_version.h"

#include "login/frm_login.h"
#include "login/login_run_state.h"
#include "login/saved_login_store.h"
#include "login/scramble_key.h"

namespace {

using kestrel::login::FrmLogin;

// Shows the dialog with sample text, grabs it once it is on screen, saves the
// PNG and quits. Returns the exit code.
int Screenshot(QApplication& app, FrmLogin& dialog, const QString& path) {
  dialog.txtServerName->setText(QStringLiteral("SQLSERVER01"));
  dialog.txtUserName->setText(QStringLiteral("jsmith"));
  dialog.txtPassword->setText(QStringLiteral("secret"));
  dialog.show();
  int code = 3;
  QTimer::singleShot(500, &dialog, [&] {
    QPixmap shot;
    if (QScreen* screen = dialog.screen(); screen != nullptr && dialog.windowHandle() != nullptr) {
      shot = screen->grabWindow(dialog.winId());
    }
    if (shot.isNull() || shot.size() != dialog.size() * shot.devicePixelRatio())
      shot = dialog.grab();
    if (shot.save(path, "PNG")) {
      code = 0;
    } else {
      std::cerr << "KestrelLogin: cannot write the screenshot " << path.toStdString() << '\n';
    }
    app.quit();
  });
  app.exec();
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before the application starts, so it needs no display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "KestrelLogin (Kestrelbatch) " << kestrel::kProjectVersion << '\n';
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KestrelLogin"));
  QApplication::setApplicationVersion(QString::fromLatin1(kestrel::kProjectVersion));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Enter and save the Kestrelbatch database login."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption key_file_option(
      QStringLiteral("key-file"),
      QStringLiteral("Scramble key file (default: $KESTREL_LOGIN_KEY_FILE, else KestrelLogin.key "
                     "beside the program)."),
      QStringLiteral("path"));
  const QCommandLineOption settings_file_option(
      QStringLiteral("settings-file"),
      QStringLiteral("Save into this INI file instead of the per-user settings store."),
      QStringLiteral("path"));
  const QCommandLineOption screenshot_option(
      QStringLiteral("screenshot"),
      QStringLiteral("Show the dialog with sample text, save a PNG of it to <path> and exit."),
      QStringLiteral("path"));
  parser.addOption(key_file_option);
  parser.addOption(settings_file_option);
  parser.addOption(screenshot_option);
  if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
    std::cerr << "KestrelLogin: " << parser.errorText().toStdString() << '\n'
              << parser.helpText().toStdString();
    return 64;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    std::cout << parser.helpText().toStdString();
    return 0;
  }

  std::unique_ptr<kestrel::login::QSettingsLoginStore> store =
      parser.isSet(settings_file_option) ? std::make_unique<kestrel::login::QSettingsLoginStore>(
                                               parser.value(settings_file_option))
                                         : std::make_unique<kestrel::login::QSettingsLoginStore>();

  kestrel::login::FrmLoginServices services;
  services.store = store.get();
  services.key_file_path =
      parser.isSet(key_file_option)
          ? parser.value(key_file_option)
          : kestrel::login::ScrambleKeyFilePath(QApplication::applicationDirPath());

  kestrel::login::LoginRunState run_state;
  FrmLogin dialog(run_state, std::move(services));

  if (parser.isSet(screenshot_option))
    return Screenshot(app, dialog, parser.value(screenshot_option));

  dialog.exec();
  return dialog.ExitCode();
}
