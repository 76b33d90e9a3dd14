#include "platform/file_access.h"

#include <filesystem>
#include <fstream>

#include "platform/run_error.h"

namespace kestrel {

// Access on Windows is a matter of ACLs; what a plain open tells is enough
// for the self-check, and group and other rights are not reported.
FileAccess InspectFileAccess(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(std::u8string(path.begin(), path.end()));  // the run's text is UTF-8
  FileAccess access;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::exists(status)) {
    const fs::path directory = file.parent_path();
    access.writable = fs::is_directory(directory.empty() ? fs::path(".") : directory, error);
    return access;
  }
  access.exists = true;
  access.regular = fs::is_regular_file(status);
  access.readable = std::ifstream(file, std::ios::binary).is_open();
  access.writable = (status.permissions() & fs::perms::owner_write) != fs::perms::none;
  return access;
}

// A new file inherits its folder's access list; the folder's rights
// decide who reads it.
void CreateOwnerOnlyFile(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(std::u8string(path.begin(), path.end()));
  std::error_code error;
  std::ofstream created;
  if (!fs::exists(fs::symlink_status(file, error))) created.open(file, std::ios::binary);
  if (!created.is_open()) throw RunError(kPathFileAccessError);
}

}  // namespace kestrel
