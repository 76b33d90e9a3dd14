#include "platform/posix/path_names.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kestrel {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string AccountName(uid_t uid) {
  // The size the system suggests, grown while an entry does not fit (a
  // directory service may hold longer entries than the suggestion).
  constexpr size_t kLargestBuffer = 1 << 20;
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int status = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (status == 0 && found != nullptr) return found->pw_name;
    if (status != ERANGE || buffer.size() >= kLargestBuffer) return std::to_string(uid);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kestrel
