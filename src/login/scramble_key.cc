#include "login/scramble_key.h"

#include <QFile>
#include <QFileInfo>

#include "platform/run_error.h"

namespace kestrel::login {
namespace {

std::string Describe(std::string_view what, const QString& path) {
  return DescribeScrambleKeyProblem(what, path.toStdString());
}

}  // namespace

QString ScrambleKeyFilePath(const QString& program_directory) {
  const QString from_env = qEnvironmentVariable(kScrambleKeyFileVariable);
  if (!from_env.isEmpty()) return from_env;
  return program_directory + QLatin1Char('/') + QLatin1String(kScrambleKeyFileName);
}

std::string LoadScrambleKey(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    throw RunError(kFileNotFound, Describe(StandardDescription(kFileNotFound), path));
  }
  QFile file(path);
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    throw RunError(kPathFileAccessError, Describe(StandardDescription(kPathFileAccessError), path));
  }
  const QByteArray bytes = file.read(kMaxScrambleKeyFileBytes + 1);
  return ScrambleKeyFromFileBytes(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
      path.toStdString());
}

}  // namespace kestrel::login
