/*
 * Turns an errno value into the run-time error that callers throw, with the path and the system's
 * message as its context. The number depends on errno alone except for ENOENT, where the disk is
 * asked whether the parent folder exists.
 */
#include "platform/posix/errno_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace kestrel {

namespace {

bool ParentDirectoryExists(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A bare name lies in the working directory, which is taken to exist.
  if (slash == std::string::npos) return true;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

RunErrorNumber NumberFor(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      // For "/in/a.txt" this gives file not found when "/in" is a directory, and path not found
      // when it is missing or something else.
      return ParentDirectoryExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EWOULDBLOCK:  // a file locked by another process
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the process's file-size limit
      return kDiskFull;
    case EROFS:
    case EISDIR:
      return kPathFileAccessError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceIoError;
    case ENAMETOOLONG:
      return kBadFileNameOrNumber;
    case ENOMEM:
      return kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    default:
      return kPathFileAccessError;
  }
}

}  // namespace

RunError ErrnoError(int err, const std::string& path) {
  RunError error(NumberFor(err, path));
  error.set_context(path + ": " + std::generic_category().message(err));
  return error;
}

}  // namespace kestrel
