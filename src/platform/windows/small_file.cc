/*
 * Reads at most `max_bytes` from the start of a file on disk and reports the outcome as a status.
 * The name's attributes are checked before the open, which sorts out missing names and folders,
 * and the handle's type after it, so only disk files reach the read loop. A longer file is cut at
 * the limit and still counts as read.
 */
#include "platform/small_file.h"

#include <algorithm>

#include "platform/windows/win32.h"

namespace kestrel {

SmallFile ReadSmallRegularFile(const std::string& path, size_t max_bytes) {
  SmallFile file;
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    file.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                      ? SmallFile::Status::kMissing
                      : SmallFile::Status::kUnreadable;
    return file;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    file.status = SmallFile::Status::kNotRegular;
    return file;
  }
  FileHandle handle(::CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    file.status = SmallFile::Status::kUnreadable;
    return file;
  }
  // A pipe or a device (a name under \\.\) is no file on disk.
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
    file.status = SmallFile::Status::kNotRegular;
    return file;
  }
  file.status = SmallFile::Status::kRead;
  file.bytes.resize(max_bytes);
  size_t total = 0;
  while (total < max_bytes) {
    DWORD n = 0;
    // With a limit of 1,500,000 and a file at least that long, the loop asks for 1,048,576 bytes
    // and then 451,424.
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(max_bytes - total, 1 << 20));
    if (!::ReadFile(handle.get(), file.bytes.data() + total, ask, &n, nullptr)) {
      file.status = SmallFile::Status::kUnreadable;
      break;
    }
    if (n == 0) break;
    total += n;
  }
  // Cuts the buffer to what arrived; after a failed read the part already in it is dropped.
  file.bytes.resize(file.status == SmallFile::Status::kRead ? total : 0);
  return file;
}

}  // namespace kestrel
