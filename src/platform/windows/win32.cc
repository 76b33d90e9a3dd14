/*
 * Converts text between UTF-8 and UTF-16 and turns Win32 error codes into run-time errors. Both
 * conversions measure the result with a first call and fill a string of that size with a second.
 * Win32Error joins the parts: it picks the error number from the code, looks at the path when
 * access was denied, and adds the system's message turned into UTF-8.
 */
#include "platform/windows/win32.h"

#include <climits>

namespace kestrel {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // The system call takes its length as an int; longer text becomes a single U+FFFD instead of a
  // cut-off name.
  if (text.size() > INT_MAX) return std::wstring(1, L'\xFFFD');
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  // One UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair takes four for its two
  // units), so this limit keeps `length` within an int.
  if (text.size() > INT_MAX / 3) return "\xEF\xBF\xBD";
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

RunErrorNumber RunErrorNumberForWin32(uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return kDeviceIoError;
    case ERROR_NOT_READY:
      return kDiskNotReady;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      return kDeviceUnavailable;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return kBadFileNameOrNumber;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    default:  // ERROR_WRITE_PROTECT, a directory where a file is wanted, ...
      return kPathFileAccessError;
  }
}

namespace {

// The system's own words for `code` ("Access denied."), without the line end.
std::string SystemMessage(uint32_t code) {
  // The system allocates this buffer, so it goes back through LocalFree, and only after its text
  // is copied into `message`.
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length > 0 ? Utf8FromWide(std::wstring_view(text, length)) : "error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  // For text of nothing but blanks and line ends the search gives npos, and npos + 1 is 0, so all
  // of it is erased.
  message.erase(message.find_last_not_of(" \r\n") + 1);
  return message;
}

bool IsFolder(const std::string& path) {
  // This query can overwrite the thread's last error; Win32Error is unaffected, since it received
  // its code as an argument.
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

RunError Win32Error(uint32_t code, const std::string& path) {
  // Windows denies access to a folder opened as a file; POSIX says EISDIR,
  // and both answer the path/file access error.
  const bool folder = code == ERROR_ACCESS_DENIED && IsFolder(path);
  RunError error(folder ? kPathFileAccessError : RunErrorNumberForWin32(code));
  error.set_context(path + ": " + SystemMessage(code));
  return error;
}

}  // namespace kestrel
