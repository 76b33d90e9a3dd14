#include "platform/windows/windows_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/staged_file_name.h"
#include "platform/windows/win32.h"

namespace kestrel {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one WriteFile or ReadFile call moves.
constexpr size_t kMaxTransfer = 1u << 30;

class WindowsSequentialFile : public SequentialFile {
 public:
  WindowsSequentialFile(HANDLE handle, std::string path, uint64_t size)
      : handle_(handle), path_(std::move(path)), size_(size) {}

  uint64_t Size() const override { return size_; }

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
  uint64_t size_;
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

constexpr DWORD kLockRetryMilliseconds = 10;

// Takes an exclusive lock on the whole file, waiting for another holder as
// long as `patience` has left and spending what it waits. Returns false, the
// patience given up, when the holder keeps the lock longer; also false for a
// handle that cannot be locked.
bool LockExclusively(HANDLE handle, const std::string& path, LockPatience& patience) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + patience.left();
  for (;;) {
    OVERLAPPED whole_file{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole_file)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_FUNCTION) return false;
    if (error != ERROR_LOCK_VIOLATION) throw Win32Error(error, path);
    if (Clock::now() >= deadline) {
      patience.GiveUp();
      return false;
    }
    ::Sleep(kLockRetryMilliseconds);
  }
  patience.Spend(Clock::now() - start);
  return true;
}

// The error for a path where something other than a file on disk lies.
RunError NotARegularFile(const std::string& path, const char* kind) {
  RunError error(kPathFileAccessError);
  error.set_context(path + ": not a regular file (" + kind + ")");
  return error;
}

// Opens the file on disk at `path` for writing, creating it when missing
// (`create`), and hands its handle over. A directory, device or pipe there is
// refused.
HANDLE OpenFileOnDisk(const std::string& path, bool create) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw NotARegularFile(path, "a directory");
  }
  FileHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file.valid()) throw Win32Error(::GetLastError(), path);
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) throw NotARegularFile(path, "a device or pipe");
  return file.Release();
}

class WindowsStagedFile : public StagedFile {
 public:
  WindowsStagedFile(HANDLE handle, std::wstring temporary, std::string path)
      : handle_(handle), temporary_(std::move(temporary)), path_(std::move(path)) {}
  ~WindowsStagedFile() override {
    if (!committed_) {
      if (handle_.valid()) handle_.Close();
      ::DeleteFileW(temporary_.c_str());
    }
  }

  void Append(std::string_view bytes) override { WriteAll(handle_.get(), bytes, path_); }

  // Held without sharing, the file cannot be removed or renamed by another
  // process: it is in place while its name is there.
  void CheckInPlace() override {
    if (::GetFileAttributesW(temporary_.c_str()) == INVALID_FILE_ATTRIBUTES) {
      throw Win32Error(::GetLastError(), Utf8FromWide(temporary_));
    }
  }

  void Commit() override {
    if (!::FlushFileBuffers(handle_.get())) throw Win32Error(::GetLastError(), path_);
    if (!handle_.Close()) throw Win32Error(::GetLastError(), path_);
    if (!::MoveFileExW(temporary_.c_str(), WideFromUtf8(path_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw Win32Error(::GetLastError(), path_);
    }
    committed_ = true;
  }

 private:
  FileHandle handle_;
  std::wstring temporary_;
  std::string path_;
  bool committed_ = false;
};

bool ProcessIsRunning(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // someone else's
  DWORD code = 0;
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

// Removes the staged files of runs that ended before committing. A file a
// running process holds cannot be deleted (it is open without sharing).
void RemoveStaleStagedFiles(const std::string& directory) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(WideFromUtf8(directory + ".kb.*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  ::GetSystemTimeAsFileTime(&now_time);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr uint64_t kDay = 24ull * 60 * 60 * 10'000'000;  // in 100 ns ticks
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    const std::optional<uint32_t> owner = StagedFileOwner(name);
    if (!owner || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const bool old = ticks(now_time) - ticks(found.ftLastWriteTime) > kDay;
    if (old || !ProcessIsRunning(*owner)) ::DeleteFileW(WideFromUtf8(directory + name).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

bool WindowsFileSystem::Exists(const std::string& path) {
  return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<SequentialFile> WindowsFileSystem::OpenForReading(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return nullptr;
  }
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return nullptr;
    throw Win32Error(error, path);
  }
  FileHandle file(handle);
  // Only a file on disk: a device or pipe is left unread.
  LARGE_INTEGER size{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size)) {
    return nullptr;
  }
  file.Release();
  return std::make_unique<WindowsSequentialFile>(handle, path,
                                                 static_cast<uint64_t>(size.QuadPart));
}

void WindowsFileSystem::Delete(const std::string& path) {
  if (!::DeleteFileW(WideFromUtf8(path).c_str())) throw Win32Error(::GetLastError(), path);
}

void WindowsFileSystem::Append(const std::string& path, std::string_view bytes,
                               LockPatience& patience) {
  FileHandle file(OpenFileOnDisk(path, true));
  // Hold an exclusive lock on the whole range for the one write, so parallel
  // runs never mix inside a line.
  const bool locked = !patience.given_up() && LockExclusively(file.get(), path, patience);
  LARGE_INTEGER end{};
  const LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file.get(), zero, &end, FILE_END)) {
    throw Win32Error(::GetLastError(), path);
  }
  try {
    WriteAll(file.get(), bytes, path);
  } catch (const RunError&) {
    // A full disk may have let part of the bytes in: take them back, so the
    // file never ends in a piece of a line. Without the lock the end may
    // hold another writer's line by now: it stays.
    if (locked && ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN)) {
      ::SetEndOfFile(file.get());
    }
    throw;
  }
  if (locked) {
    OVERLAPPED unlock_range{};
    ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &unlock_range);
  }
  if (!file.Close()) throw Win32Error(::GetLastError(), path);
}

std::optional<AppendFault> WindowsFileSystem::InspectAppend(const std::string& path) {
  // Access is a matter of ACLs here: opening the file for writing, without
  // writing, tells; a folder's right to create is not inspected, and no
  // owner is named.
  try {
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      FileHandle opened(OpenFileOnDisk(path, false));
      return std::nullopt;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) throw Win32Error(error, path);
  } catch (const RunError& error) {
    return AppendFault{error, {}, {}};
  }
  return std::nullopt;
}

std::unique_ptr<StagedFile> WindowsFileSystem::CreateStaged(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  RemoveStaleStagedFiles(directory);
  for (uint32_t attempt = 0;; ++attempt) {
    const std::wstring temporary =
        WideFromUtf8(directory + NewStagedFileName(::GetCurrentProcessId()));
    // No sharing: while the run holds it no other process can open it at
    // all, to read it, lock it or remove it as stale, and an attempt fails at
    // once rather than waiting. That is the owner-only staged file of the
    // POSIX half and more; an owner-only ACL would add nothing while the file
    // is held and would stay with the response after the rename, which takes
    // the folder's inherited ACL as any new file does.
    HANDLE raw = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw != INVALID_HANDLE_VALUE)
      return std::make_unique<WindowsStagedFile>(raw, temporary, path);
    const DWORD error = ::GetLastError();
    // A name met (by chance, or planted) is drawn again, a few times at most.
    if (error != ERROR_FILE_EXISTS || attempt >= 8) throw Win32Error(error, path);
  }
}

}  // namespace kestrel
