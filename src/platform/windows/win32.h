#pragma once

// Pieces the Windows half of the platform shares: text in the system's
// UTF-16, handles that close themselves, and Win32 errors as run-time errors.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/run_error.h"

namespace kestrel {

// UTF-8 text (the program's own) as UTF-16 for the wide system calls, and
// back. Ill-formed input becomes U+FFFD, which no file name holds, so a bad
// name fails as "not found" rather than naming some other file.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The run-time file error number for a Win32 error code: ERROR_FILE_NOT_FOUND
// 53, ERROR_PATH_NOT_FOUND 76, ERROR_ACCESS_DENIED and sharing or lock
// violations 70, ERROR_DISK_FULL 61, ERROR_TOO_MANY_OPEN_FILES 67, device
// faults 57, ERROR_NOT_READY 71, bad names 52, anything else 75, so a cause
// reads the same as its POSIX counterpart.
RunErrorNumber RunErrorNumberForWin32(uint32_t code);

// The run-time error for a failed operation on `path` with Win32 error `code`;
// its context is the path and the system's message for the code. Access
// denied to a folder standing where a file is wanted is 75, as on POSIX.
RunError Win32Error(uint32_t code, const std::string& path);

// Closes a file handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Gives up ownership without closing.
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now and reports whether that worked (a deferred write error can show here).
  bool Close() {
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }

 private:
  HANDLE handle_;
};

}  // namespace kestrel
