#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel {

SmallFile ReadSmallRegularFile(const std::string& path, size_t max_bytes) {
  SmallFile file;
  // Opening a device may act on it: look before opening.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    file.status = errno == ENOENT || errno == ENOTDIR ? SmallFile::Status::kMissing
                                                      : SmallFile::Status::kUnreadable;
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.status = SmallFile::Status::kNotRegular;
    return file;
  }
  // O_NONBLOCK: a FIFO put in the file's place since opens at once, and the
  // check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.status = errno == ENOENT ? SmallFile::Status::kMissing : SmallFile::Status::kUnreadable;
    return file;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file.status = SmallFile::Status::kNotRegular;
    ::close(fd);
    return file;
  }
  file.status = SmallFile::Status::kRead;
  file.bytes.resize(max_bytes);
  size_t total = 0;
  while (total < max_bytes) {
    const ssize_t n = ::read(fd, file.bytes.data() + total, max_bytes - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.status = SmallFile::Status::kUnreadable;
      break;
    }
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  file.bytes.resize(file.status == SmallFile::Status::kRead ? total : 0);
  return file;
}

}  // namespace kestrel
