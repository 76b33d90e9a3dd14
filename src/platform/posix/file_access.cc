#include "platform/file_access.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/posix/errno_error.h"
#include "platform/posix/path_names.h"

namespace kestrel {

namespace {

// Whether this process may use `path` as `mode` asks; on refusal notes why.
bool Allowed(const std::string& path, int mode, FileAccess& access) {
  if (::access(path.c_str(), mode) == 0) return true;
  if (access.problem.empty()) access.problem = ErrnoError(errno, path).context();
  return false;
}

// Whether an account other than root and `account` belongs to group `gid`,
// as a listed member or by its primary group.
bool GroupHoldsAnotherAccount(gid_t gid, uid_t account) {
  const std::string own = AccountName(account);
  long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  struct group entry {};
  struct group* found = nullptr;
  while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (found != nullptr) {
    for (char** member = found->gr_mem; *member != nullptr; ++member) {
      if (own != *member && std::string_view(*member) != "root") return true;
    }
  }
  bool another = false;
  ::setpwent();
  while (const struct passwd* user = ::getpwent()) {
    if (user->pw_gid == gid && user->pw_uid != 0 && user->pw_uid != account) {
      another = true;
      break;
    }
  }
  ::endpwent();
  return another;
}

std::optional<uint64_t> FreeBytes(const std::string& path) {
  struct statvfs space {};
  if (::statvfs(path.c_str(), &space) != 0) return std::nullopt;
  return static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// The deepest folder above `path` that this process may not search, the one
// that hides whether `path` exists; `path`'s own folder when none is found.
std::string BlockingFolder(const std::string& path) {
  std::string folder = FolderOf(AbsolutePath(path));
  std::string blocking = folder;
  for (;;) {
    if (::access(folder.c_str(), X_OK) != 0 && errno == EACCES) blocking = folder;
    if (folder == "/") break;
    folder = FolderOf(folder);
  }
  return blocking;
}

}  // namespace

FileAccess InspectFileAccess(const std::string& path) {
  FileAccess access;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == EACCES) {
      access.blocked = true;
      access.problem = ErrnoError(EACCES, BlockingFolder(path)).context();
      return access;
    }
    if (errno != ENOENT) access.problem = ErrnoError(errno, path).context();
    access.writable = Allowed(FolderOf(path), W_OK | X_OK, access);
    access.free_bytes = FreeBytes(FolderOf(path));
    return access;
  }
  access.exists = true;
  access.regular = S_ISREG(status.st_mode);
  if (!access.regular) access.kind = KindOf(status.st_mode);
  access.owner = AccountName(status.st_uid);
  access.mode = status.st_mode & 07777;
  access.readable = Allowed(path, R_OK, access);
  access.writable = Allowed(path, W_OK, access);
  access.readable_beyond_account =
      (status.st_mode & S_IROTH) != 0 ||
      ((status.st_mode & S_IRGRP) != 0 && GroupHoldsAnotherAccount(status.st_gid, ::geteuid()));
  access.free_bytes = FreeBytes(path);
  access.others_can_write = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return access;
}

std::string CurrentAccountName() { return AccountName(::geteuid()); }

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  std::string directory = buffer;
  if (directory.back() != '/') directory += '/';
  return path.empty() ? directory : directory + path;
}

namespace {

// Whether the file or folder at `path` (whose status is `status`) lets
// someone besides root and `account` change what it holds.
std::optional<LooseSettings> LooseEntry(const std::string& path, const struct stat& status,
                                        bool folder, uid_t account) {
  const bool foreign_owner = status.st_uid != 0 && status.st_uid != account;
  const bool others_write = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool sticky = folder && (status.st_mode & S_ISVTX) != 0;
  if (!foreign_owner && (!others_write || sticky)) return std::nullopt;
  // Every run asks, so the account database is read only for a refusal.
  return LooseSettings{path, folder, static_cast<uint32_t>(status.st_mode & 07777),
                       AccountName(status.st_uid), foreign_owner};
}

// The folders from the one holding `path` up to the root.
std::optional<LooseSettings> LooseFolder(const std::string& path, uid_t account) {
  std::string folder = path;
  do {
    folder = FolderOf(folder);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) continue;  // the reading fails there anyway
    if (auto loose = LooseEntry(folder, status, true, account)) return loose;
  } while (folder != "/");
  return std::nullopt;
}

}  // namespace

std::optional<LooseSettings> FindLooseSettings(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;  // nothing there is read
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) return std::nullopt;
  const uid_t account = ::geteuid();
  if (auto loose = LooseEntry(real, status, false, account)) {
    loose->path = path;
    return loose;
  }
  if (auto loose = LooseFolder(real, account)) return loose;
  // A link: whoever may change the folder it is in may point it elsewhere.
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return LooseFolder(AbsolutePath(path), account);
  return std::nullopt;
}

void CreateOwnerOnlyFile(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) throw ErrnoError(errno, path);
  // The umask may have taken the owner's rights too; set exactly these.
  const int failed = ::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ? errno : 0;
  ::close(fd);
  if (failed != 0) {
    ::unlink(path.c_str());
    throw ErrnoError(failed, path);
  }
}

}  // namespace kestrel
