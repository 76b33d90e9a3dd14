#include "login/scramble_key.h"

#include <utility>

#include "platform/run_error.h"
#include "platform/small_file.h"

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
  // Read without waiting on what is at the path: a FIFO there would otherwise
  // freeze the dialog, which could then be neither used nor cancelled.
  // Qt 6 spells file names in UTF-8 on every platform, as the platform does.
  SmallFile file = ReadSmallRegularFile(path.toStdString(), kMaxScrambleKeyFileBytes + 1);
  switch (file.status) {
    case SmallFile::Status::kRead:
      break;
    case SmallFile::Status::kMissing:
      throw RunError(kFileNotFound, Describe(StandardDescription(kFileNotFound), path));
    case SmallFile::Status::kNotRegular:
      throw RunError(kPathFileAccessError, Describe("Not a regular file", path));
    case SmallFile::Status::kUnreadable:
      throw RunError(kPathFileAccessError,
                     Describe(StandardDescription(kPathFileAccessError), path));
  }
  return ScrambleKeyFromFileBytes(file.bytes, path.toStdString());
}

}  // namespace kestrel::login
