#include "login/win32/scramble_key_file.h"

#include "login/scramble_text.h"
#include "platform/run_error.h"
#include "platform/windows/win32.h"

namespace kestrel::login {
namespace {

[[noreturn]] void Fail(RunErrorNumber number, const std::string& path) {
  throw RunError(number, DescribeScrambleKeyProblem(StandardDescription(number), path));
}

}  // namespace

std::string ScrambleKeyFilePathOnWindows(const std::string& explicit_path) {
  if (!explicit_path.empty()) return explicit_path;
  wchar_t buffer[32768];
  const DWORD length = ::GetEnvironmentVariableW(WideFromUtf8(kScrambleKeyFileVariable).c_str(), buffer, 32768);
  if (length > 0 && length < 32768) return Utf8FromWide(std::wstring_view(buffer, length));
  const DWORD module_length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  std::string program = Utf8FromWide(std::wstring_view(buffer, module_length));
  program.erase(program.find_last_of('\\') + 1);
  return program + kScrambleKeyFileName;
}

std::string LoadScrambleKeyFile(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) Fail(kFileNotFound, path);
    Fail(kPathFileAccessError, path);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail(kPathFileAccessError, path);
  const FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only a file on disk: a device or pipe is never read from.
  if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK) Fail(kPathFileAccessError, path);
  char bytes[kMaxScrambleKeyFileBytes + 1];
  DWORD got = 0;
  if (!::ReadFile(file.get(), bytes, sizeof bytes, &got, nullptr)) Fail(kPathFileAccessError, path);
  return ScrambleKeyFromFileBytes(std::string_view(bytes, got), path);
}

}  // namespace kestrel::login
