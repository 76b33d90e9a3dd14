#include "platform/file_access.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/run_error.h"
#include "platform/windows/win32.h"

namespace kestrel {

namespace {

// Why `path` gave Win32 error `code`, as the self-check shows it: the path and
// the system's words.
std::string ProblemOf(const std::string& path, DWORD code) {
  return Win32Error(code, path).context();
}

// Whether a file may be created in `directory`; when not, notes why.
bool CanCreateIn(const std::string& directory, FileAccess& access) {
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(directory).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return true;
  if (access.problem.empty()) {
    access.problem = ProblemOf(
        directory, attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY);
  }
  return false;
}

// Whether this process may open `path` for reading; when not, notes why.
bool CanRead(const std::string& path, bool directory, FileAccess& access) {
  // A folder opens only with backup semantics, and only a folder asks for them.
  const FileHandle file(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      directory ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
  if (file.valid()) return true;
  if (access.problem.empty()) access.problem = ProblemOf(path, ::GetLastError());
  return false;
}

std::optional<uint64_t> FreeBytes(const std::filesystem::path& place) {
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(place, error);
  if (error) return std::nullopt;
  return static_cast<uint64_t>(space.available);
}

}  // namespace

// Access on Windows is a matter of ACLs; what a plain open tells is enough
// for the self-check, and group and other rights are not reported.
FileAccess InspectFileAccess(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(std::u8string(path.begin(), path.end()));  // the run's text is UTF-8
  FileAccess access;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::exists(status)) {
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
    const DWORD code = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_SUCCESS;
    // Nothing there is no problem in itself: the folder decides whether it can be made.
    if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      access.problem = ProblemOf(path, code);
    }
    const size_t separator = path.find_last_of("/\\");
    std::string directory = separator == std::string::npos ? "." : path.substr(0, separator);
    if (directory.empty() || directory.back() == ':')
      directory += '\\';  // a drive's root, or the current drive's
    access.writable = CanCreateIn(directory, access);
    access.free_bytes = FreeBytes(std::u8string(directory.begin(), directory.end()));
    return access;
  }
  access.exists = true;
  access.regular = fs::is_regular_file(status);
  if (!access.regular)
    access.kind = fs::is_directory(status) ? "a directory" : "not a regular file";
  access.readable = CanRead(path, fs::is_directory(status), access);
  access.writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
  access.free_bytes = FreeBytes(file);
  return access;
}

std::string CurrentAccountName() {
  wchar_t name[256 + 1];
  DWORD size = static_cast<DWORD>(std::size(name));
  if (::GetUserNameW(name, &size) == 0) return {};
  return Utf8FromWide(std::wstring(name, size > 0 ? size - 1 : 0));
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return path;
  full.resize(written);
  return Utf8FromWide(full);
}

// The login settings are the system's registry, which keeps its own access
// list; there is no settings file to refuse.
std::optional<LooseSettings> FindLooseSettings(const std::string&) { return std::nullopt; }

// A new file inherits its folder's access list; the folder's rights
// decide who reads it. CREATE_NEW refuses any existing name, a link included.
void CreateOwnerOnlyFile(const std::string& path) {
  FileHandle created(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!created.valid()) throw Win32Error(::GetLastError(), path);
  if (!created.Close()) throw Win32Error(::GetLastError(), path);
}

}  // namespace kestrel
