#include "login/qt/scramble_key.h"

#include "login/scramble_key_file.h"

namespace kestrel::login {

// Qt 6 spells file names in UTF-8 on every platform, as the platform does.

QString ScrambleKeyFilePath(const QString& program_directory) {
  return QString::fromStdString(ScrambleKeyFilePath(program_directory.toStdString(), '/'));
}

std::string LoadScrambleKey(const QString& path) { return ReadScrambleKeyFile(path.toStdString()); }

}  // namespace kestrel::login
