// KestrelLogin: shows frmLogin so a user can enter and save the database
// login. Exit code 0 when the login was saved, 1 when cancelled or closed,
// 2 when OK was accepted but saving failed (reported), 3 when a screenshot
// could not be written, 64 for a bad command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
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
#include "platform/process_hardening.h"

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

// The dialog's command line, declared once for both parsers below.
struct LoginOptions {
  QCommandLineOption key_file{
      QStringLiteral("key-file"),
      QStringLiteral("Scramble key file (default: $KESTREL_LOGIN_KEY_FILE, else KestrelLogin.key "
                     "beside the program)."),
      QStringLiteral("path")};
  QCommandLineOption settings_file{
      QStringLiteral("settings-file"),
      QStringLiteral("Save into this INI file instead of the per-user settings store."),
      QStringLiteral("path")};
  QCommandLineOption screenshot{
      QStringLiteral("screenshot"),
      QStringLiteral("Show the dialog with sample text, save a PNG of it to <path> and exit."),
      QStringLiteral("path")};

  void DeclareIn(QCommandLineParser& parser) const {
    parser.setApplicationDescription(
        QStringLiteral("Enter and save the Kestrelbatch database login."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(key_file);
    parser.addOption(settings_file);
    parser.addOption(screenshot);
  }
};

void NameTheApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("KestrelLogin"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kestrel::kProjectVersion));
}

// Whether the command line asks for the help text, which needs no display.
bool AsksForHelp(int argc, char* argv[]) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    for (const char* spelling : {"--help", "-h", "-?", "--help-all"}) {
      if (std::strcmp(argv[i], spelling) == 0) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // First of all: the dialog handles a password.
  kestrel::HardenProcess();
  // Answered before the application starts, so they need no display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "KestrelLogin (Kestrelbatch) " << kestrel::kProjectVersion << '\n';
    return 0;
  }
  const LoginOptions options;
  if (AsksForHelp(argc, argv)) {
    QCoreApplication core(argc, argv);
    NameTheApplication();
    QCommandLineParser parser;
    options.DeclareIn(parser);
    parser.parse(QCoreApplication::arguments());
    std::cout << parser.helpText().toStdString();
    return 0;
  }
  QApplication app(argc, argv);
  NameTheApplication();

  QCommandLineParser parser;
  options.DeclareIn(parser);
  if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
    std::cerr << "KestrelLogin: " << parser.errorText().toStdString() << '\n'
              << parser.helpText().toStdString();
    return 64;
  }

  std::unique_ptr<kestrel::login::QSettingsLoginStore> store =
      parser.isSet(options.settings_file) ? std::make_unique<kestrel::login::QSettingsLoginStore>(
                                                parser.value(options.settings_file))
                                          : std::make_unique<kestrel::login::QSettingsLoginStore>();

  kestrel::login::FrmLoginServices services;
  services.store = store.get();
  services.key_file_path =
      parser.isSet(options.key_file)
          ? parser.value(options.key_file)
          : kestrel::login::ScrambleKeyFilePath(QApplication::applicationDirPath());

  kestrel::login::LoginRunState run_state;
  FrmLogin dialog(run_state, std::move(services));

  if (parser.isSet(options.screenshot))
    return Screenshot(app, dialog, parser.value(options.screenshot));

  dialog.exec();
  return dialog.ExitCode();
}
