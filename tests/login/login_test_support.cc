#include "login_test_support.h"

#include <QFile>
#include <QFileInfo>

namespace kestrel::login::testing {

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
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

}  // namespace kestrel::login::testing
