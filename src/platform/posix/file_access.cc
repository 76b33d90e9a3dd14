#include "platform/file_access.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errno_error.h"

namespace kestrel {

namespace {

// Whether this process may use `path` as `mode` asks; on refusal notes why.
bool Allowed(const std::string& path, int mode, FileAccess& access) {
  if (::access(path.c_str(), mode) == 0) return true;
  if (access.problem.empty()) access.problem = ErrnoError(errno, path).context();
  return false;
}

}  // namespace

FileAccess InspectFileAccess(const std::string& path) {
  FileAccess access;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) access.problem = ErrnoError(errno, path).context();
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    access.writable = Allowed(directory, W_OK | X_OK, access);
    return access;
  }
  access.exists = true;
  access.regular = S_ISREG(status.st_mode);
  access.readable = Allowed(path, R_OK, access);
  access.writable = Allowed(path, W_OK, access);
  access.others_can_read = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
  access.others_can_write = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return access;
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
