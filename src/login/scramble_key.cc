#include "login/scramble_key.h"

#include <utility>

#include "platform/run_error.h"
#include "platform/small_file.h"

namespace kestrel::login {
namespace {

// A key file is tiny; anything longer than this is malformed without reading on.
constexpr qint64 kMaxKeyFileBytes = 64;

std::string Describe(std::string_view what, const QString& path) {
  return std::string(what) + ": scramble key file '" + path.toStdString() +
         "'; it must hold one line of exactly 8 printable ASCII characters";
}

}  // namespace

bool IsValidScrambleKey(std::string_view key) {
  if (key.size() != kScrambleKeyLength) return false;
  for (char c : key) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code > 0x7E) return false;
  }
  return true;
}

QString ScrambleKeyFilePath(const QString& program_directory) {
  const QString from_env = qEnvironmentVariable(kScrambleKeyFileVariable);
  if (!from_env.isEmpty()) return from_env;
  return program_directory + QLatin1Char('/') + QLatin1String(kScrambleKeyFileName);
}

std::string LoadScrambleKey(const QString& path) {
  // Read without waiting on what is at the path: a FIFO there would otherwise
  // freeze the dialog, which could then be neither used nor cancelled.
  // Qt 6 spells file names in UTF-8 on every platform, as the platform does.
  SmallFile file =
      ReadSmallRegularFile(path.toStdString(), static_cast<size_t>(kMaxKeyFileBytes) + 1);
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
  std::string text = std::move(file.bytes);
  if (text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
  } else if (text.ends_with('\n')) {
    text.resize(text.size() - 1);
  }
  if (!IsValidScrambleKey(text)) {
    throw RunError(kInvalidProcedureCall, Describe("Malformed scramble key", path));
  }
  return text;
}

}  // namespace kestrel::login
