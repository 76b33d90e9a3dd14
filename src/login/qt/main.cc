// KestrelLogin: shows frmLogin so a user can enter and save the database
// login. Exit code 0 when the login was saved, 1 when cancelled or closed,
// 2 when OK was accepted but saving failed (reported), 3 when a screenshot
// could not be written, 64 for a bad command line.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <iostream>
#include <string>
#include <vector>

#include "kestrel_version.h"

#include "login/login_options.h"
#include "login/qt/frm_login.h"
#include "login/qt/login_run_state.h"
#include "login/qt/saved_login_store.h"
#include "login/qt/scramble_key.h"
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

void NameTheApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("KestrelLogin"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kestrel::kProjectVersion));
}

// The arguments after the program name, as UTF-8.
std::vector<std::string> Utf8Arguments(const QStringList& arguments) {
  std::vector<std::string> utf8;
  for (qsizetype i = 1; i < arguments.size(); ++i) utf8.push_back(arguments[i].toStdString());
  return utf8;
}

}  // namespace

int main(int argc, char* argv[]) {
  using kestrel::login::LoginCommand;
  using kestrel::login::LoginView;
  // First of all: the dialog handles a password.
  kestrel::HardenProcess();
  // Help and the version are answered before the application starts, so
  // they need no display.
  const LoginCommand early = kestrel::login::ParseLoginCommandLine(
      std::vector<std::string>(argv + 1, argv + argc), LoginView::kQt);
  if (early.action == LoginCommand::Action::kHelp) {
    std::cout << kestrel::login::LoginUsage(LoginView::kQt);
    return 0;
  }
  if (early.action == LoginCommand::Action::kVersion) {
    std::cout << kestrel::login::LoginVersionLine();
    return 0;
  }
  QApplication app(argc, argv);
  NameTheApplication();

  // Read again once Qt has taken its own options (-platform, -style, ...).
  const LoginCommand command = kestrel::login::ParseLoginCommandLine(
      Utf8Arguments(QApplication::arguments()), LoginView::kQt);
  if (command.action != LoginCommand::Action::kShowDialog) {
    std::cerr << "KestrelLogin: " << command.refusal << '\n'
              << kestrel::login::LoginUsage(LoginView::kQt);
    return kestrel::login::kLoginBadCommandLine;
  }

  std::unique_ptr<kestrel::login::QSettingsLoginStore> store =
      command.settings_file.empty() ? std::make_unique<kestrel::login::QSettingsLoginStore>()
                                    : std::make_unique<kestrel::login::QSettingsLoginStore>(
                                          QString::fromStdString(command.settings_file));

  kestrel::login::FrmLoginServices services;
  services.store = store.get();
  services.key_file_path =
      command.key_file.empty()
          ? kestrel::login::ScrambleKeyFilePath(QApplication::applicationDirPath())
          : QString::fromStdString(command.key_file);

  kestrel::login::LoginRunState run_state;
  FrmLogin dialog(run_state, std::move(services));

  if (!command.screenshot.empty())
    return Screenshot(app, dialog, QString::fromStdString(command.screenshot));

  dialog.exec();
  return dialog.ExitCode();
}
