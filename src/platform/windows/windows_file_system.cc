#include "platform/windows/windows_file_system.h"

#include <algorithm>

#include "platform/windows/win32.h"

namespace kestrel {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one WriteFile or ReadFile call moves.
constexpr size_t kMaxTransfer = 1u << 30;

class WindowsSequentialFile : public SequentialFile {
 public:
  WindowsSequentialFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  size_t Read(char* buffer, size_t n) override {
    DWORD got = 0;
    if (!::ReadFile(handle_.get(), buffer, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got,
                    nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      throw Win32Error(error, path_);
    }
    return got;
  }

 private:
  FileHandle handle_;
  std::string path_;
};

// Writes all of `bytes`, going on after short writes.
void WriteAll(HANDLE handle, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer)),
                     &written, nullptr)) {
      throw Win32Error(::GetLastError(), path);
    }
    bytes.remove_prefix(written);
  }
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool WindowsFileSystem::Exists(const std::string& path) {
  return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<SequentialFile> WindowsFileSystem::OpenForReading(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  // Windows refuses to open a directory as "access denied"; the POSIX half
  // answers "path/file access error", and so does this one.
  if (IsDirectory(wide)) throw RunError(kPathFileAccessError);
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw Win32Error(::GetLastError(), path);
  return std::make_unique<WindowsSequentialFile>(handle, path);
}

void WindowsFileSystem::Delete(const std::string& path) {
  if (!::DeleteFileW(WideFromUtf8(path).c_str())) throw Win32Error(::GetLastError(), path);
}

void WindowsFileSystem::Append(const std::string& path, std::string_view bytes) {
  // Append-only access: every write lands at the end of the file as it then is.
  FileHandle file(::CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw Win32Error(::GetLastError(), path);
  // Hold an exclusive lock on the whole range for the one write, so parallel
  // runs never mix inside a line. A device cannot be locked
  // (ERROR_INVALID_FUNCTION): it is written without the lock.
  OVERLAPPED whole_file{};
  bool locked = ::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file);
  if (!locked) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_FUNCTION) throw Win32Error(error, path);
  }
  WriteAll(file.get(), bytes, path);
  if (locked) {
    OVERLAPPED unlock_range{};
    ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &unlock_range);
  }
  if (!file.Close()) throw Win32Error(::GetLastError(), path);
}

void WindowsFileSystem::WriteWholeFile(const std::string& path, std::string_view bytes) {
  const size_t slash = path.find_last_of("\\/");
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  std::wstring temporary;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; raw == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = WideFromUtf8(directory + "." + base + "." + std::to_string(::GetCurrentProcessId()) +
                             "." + std::to_string(attempt) + ".tmp");
    raw = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt >= 100) throw Win32Error(error, path);
    }
  }
  FileHandle file(raw);
  try {
    WriteAll(file.get(), bytes, path);
    if (!::FlushFileBuffers(file.get())) throw Win32Error(::GetLastError(), path);
    if (!file.Close()) throw Win32Error(::GetLastError(), path);
    if (!::MoveFileExW(temporary.c_str(), WideFromUtf8(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw Win32Error(::GetLastError(), path);
    }
  } catch (...) {
    if (file.valid()) file.Close();
    ::DeleteFileW(temporary.c_str());
    throw;
  }
}

}  // namespace kestrel
