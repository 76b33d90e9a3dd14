/*
 * Writes text entries to an INI file through QSettings while keeping group and others out of that
 * file. SaveSetting opens the settings, readies the file's permissions, writes and syncs, then
 * restricts the permissions again. A step that fails leaves through Fail as a RunError, so a
 * normal return means that QSettings reported no error. Between calls only the optional path is
 * kept; each call opens the store anew.
 */
#include "login/qt/saved_login_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

#include "platform/run_error.h"

namespace kestrel::login {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kGroupOrOther =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

[[noreturn]] void Fail(RunErrorNumber number, const QString& path, const char* what) {
  throw RunError(number, std::string(StandardDescription(number)) + ": " + what + " '" +
                             path.toStdString() + "'");
}

std::unique_ptr<QSettings> Open(const std::optional<QString>& ini_path,
                                const QString& application) {
  if (ini_path) return std::make_unique<QSettings>(*ini_path, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application);
}

// Takes every group and other permission off an existing file; the owner's
// bits stay (a read-only file stays read-only).
void RestrictToOwner(const QString& path) {
  const QFileDevice::Permissions now = QFileInfo(path).permissions();
  // A file at 0644 goes on to become 0600, while one at 0400 has nothing to take off and returns
  // without a call to setPermissions.
  if ((now & kGroupOrOther) == QFileDevice::Permissions()) return;
  if (!QFile::setPermissions(path, now & ~kGroupOrOther)) {
    Fail(kPermissionDenied, path, "cannot make the settings file owner-only");
  }
}

// Makes sure the INI file exists and is readable by its owner only, before
// anything secret is written to it.
void PrepareOwnerOnlyFile(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) {
    if (info.isDir()) Fail(kPermissionDenied, path, "the settings file is a folder");
    RestrictToOwner(path);
    return;
  }
  if (!QDir().mkpath(info.absolutePath())) {
    Fail(kPermissionDenied, path, "cannot create the folder of the settings file");
  }
  QFile file(path);
  // NewOnly makes the open fail if a file has appeared since the exists() check, so a file with
  // unknown permissions is not taken over. Passing kOwnerOnly here sets the permissions at
  // creation instead of narrowing them afterwards.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
    Fail(kPermissionDenied, path, "cannot create the settings file");
  }
}

}  // namespace

QString QSettingsLoginStore::Location(const QString& application) const {
  return Open(ini_path_, application)->fileName();
}

void QSettingsLoginStore::SaveSetting(const QString& application, const QString& section,
                                      const QString& key, const QString& value) {
  std::unique_ptr<QSettings> settings = Open(ini_path_, application);
  const bool is_file = settings->format() == QSettings::IniFormat;
  const QString where = settings->fileName();
  // Must come before the sync below, or QSettings would create a missing file itself with default
  // permissions.
  if (is_file) PrepareOwnerOnlyFile(where);

  settings->beginGroup(section);
  settings->setValue(key, value);
  settings->endGroup();
  // setValue changes only the copy in memory. sync writes it out, so the status is worth reading
  // only after it.
  settings->sync();
  switch (settings->status()) {
    case QSettings::NoError:
      break;
    case QSettings::AccessError:
      Fail(kPermissionDenied, where, "cannot write the settings store");
    case QSettings::FormatError:
      Fail(kPathFileAccessError, where, "the settings file is malformed");
  }
  // The sync may put a new file in place of the old one, so the permissions are checked once more.
  if (is_file) RestrictToOwner(where);
}

}  // namespace kestrel::login
