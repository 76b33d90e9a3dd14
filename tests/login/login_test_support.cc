/*
 * Makes, reads and probes files for the login tests; a failure comes back as false or as empty
 * bytes, not as an exception, so the calling test has to check the result.
 */
#include "login_test_support.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kestrel::login::testing {

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write counts as a failure too.
  return file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool PermissionBitsIgnored(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::Append);  // opens without writing anything
}

bool MakeFifo(const QString& path) {
#ifdef Q_OS_UNIX
  return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
  (void)path;
  return false;
#endif
}

}  // namespace kestrel::login::testing
