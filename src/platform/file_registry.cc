/*
 * Answers registry calls from a parsed export file. Opening a key resolves its parent handle,
 * checks the rights asked for, consults the guard and then the file, and stores a copy of the
 * found key under a new handle. Queries and closes work on that handle table alone and touch no
 * file. The guard's answer and the parsed file are kept separately, each renewed or reused by the
 * same reading mode. The free functions share the bounded reader, so a check of the file meets the
 * same size and type limits as a run given a path.
 */
#include "platform/file_registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/file_access.h"
#include "platform/file_diagnosis.h"

namespace kestrel {
namespace {

constexpr int32_t kErrorInvalidParameter = 87;

constexpr uint32_t kKeyQueryValue = 0x0001;
// View flags of 64-bit Windows; they select a registry view, not a right.
constexpr uint32_t kKeyWow64Views = 0x0100 | 0x0200;

}  // namespace

std::optional<std::string> ReadRegistryFile(const std::string& path) {
  std::error_code error;
  // Only a regular file: a FIFO would block the open, a device never end.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Read in chunks so a small file costs little memory; stop one byte past
  // the cap, which is enough to know the file is too large.
  std::string bytes;
  char chunk[64 * 1024];
  while (bytes.size() <= kMaxRegistryFileBytes) {
    // Once exactly the cap has been read, this asks for one more byte: end of file then means the
    // file fits, a byte means it is too large.
    const size_t wanted = std::min(sizeof chunk, kMaxRegistryFileBytes + 1 - bytes.size());
    file.read(chunk, static_cast<std::streamsize>(wanted));
    bytes.append(chunk, static_cast<size_t>(file.gcount()));
    // Tested after the append, because a short last read sets the stream's fail state yet still
    // delivers bytes that gcount reports.
    if (!file) break;
  }
  // Only bad() marks a read error here; the fail and end-of-file bits are set by every normal
  // finish.
  if (file.bad() || bytes.size() > kMaxRegistryFileBytes) return std::nullopt;
  return bytes;
}

std::optional<RegistryExportError> RegistryFileFault(const std::string& path) {
  const std::optional<std::string> bytes = ReadRegistryFile(path);
  if (!bytes)
    return RegistryExportError{
        0, "not a readable regular file, or larger than a settings file can be"};
  RegistryExportError error;
  if (ParseRegistryExport(*bytes, &error)) return std::nullopt;
  return error;
}

std::vector<std::string> RegistryFileKeyNames(const std::string& path) {
  const std::optional<std::string> bytes = ReadRegistryFile(path);
  if (!bytes) return {};
  const std::optional<RegistryExport> file = ParseRegistryExport(*bytes);
  return file ? file->KeyNames() : std::vector<std::string>();
}

std::string DescribeLooseSettings(const LooseSettings& loose) {
  const std::string what = loose.folder ? "folder " + loose.path + " of the settings file"
                                        : "settings file " + loose.path;
  return what +
         (loose.foreign_owner ? " belongs to " + loose.owner + ", neither root nor this account"
                              : std::string(" may be written by its group or others")) +
         " (mode " + PermissionBitsText(loose.mode) + ")";
}

FileRegistry::FileRegistry(const std::string& path, RegistryFileReading reading)
    : FileRegistry([path] { return ReadRegistryFile(path); },
                   [path] {
                     // Runs each time the guard is consulted, not at construction, so under
                     // kEveryOpen a change of permissions takes effect at the next open.
                     const std::optional<LooseSettings> loose = FindLooseSettings(path);
                     return loose ? DescribeLooseSettings(*loose) : std::string();
                   },
                   reading) {}

FileRegistry::FileRegistry(RegistryFileReader reader, RegistryFileGuard guard,
                           RegistryFileReading reading)
    : reader_(std::move(reader)), guard_(std::move(guard)), reading_(reading) {}

std::string FileRegistry::Refusal() {
  // An empty string held in `refusal_` is a kept answer, "may be read", unlike nullopt, which
  // means the guard has not been asked. Without that difference kOncePerRun would ask again after
  // each approval.
  if (reading_ == RegistryFileReading::kEveryOpen || !refusal_) {
    refusal_ = guard_ ? guard_() : std::string();
  }
  return *refusal_;
}

const RegistryExport* FileRegistry::File() {
  // `read_` is separate from `file_` so that a failed reading is remembered too: under kOncePerRun
  // a missing file stays missing for the run.
  if (reading_ == RegistryFileReading::kEveryOpen || !read_) {
    const std::optional<std::string> bytes = reader_();
    file_ = bytes ? ParseRegistryExport(*bytes) : std::nullopt;
    read_ = true;
  }
  // Points into `file_`, so the pointer holds only until the next reading replaces it.
  return file_ ? &*file_ : nullptr;
}

int32_t FileRegistry::OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t /*options*/,
                                uint32_t access, RegistryKey* result) {
  // Resolve `root` first: an open key as parent names a path below its root.
  RegistryKey top = root;
  std::string path = sub_key;
  if (!IsPredefinedKey(root)) {
    const OpenKey* parent = open_keys_.Find(root);
    if (parent == nullptr) return kErrorInvalidHandle;
    // The stored path already runs from the predefined root, so one join is enough at any depth:
    // parent "A\B" with sub_key "C" gives "A\B\C". An empty sub_key opens the parent's key again.
    top = parent->root;
    if (!parent->path.empty())
      path = sub_key.empty() ? parent->path : parent->path + '\\' + sub_key;
  }
  // The view flags are let through but select nothing here, as the file is searched the same way
  // with or without them.
  if ((access & ~(kKeyRead | kKeyWow64Views)) != 0) return kErrorAccessDenied;
  if (result == nullptr) return kErrorInvalidParameter;
  // Must come before File(), so that the contents of a refused file are neither read nor used.
  if (!Refusal().empty()) return kErrorAccessDenied;

  const RegistryExport* file = File();
  if (file == nullptr) return kErrorFileNotFound;
  const RegistryExportKey* key = file->FindKey(top, path);
  if (key == nullptr) return kErrorFileNotFound;

  *result = open_keys_.Add(OpenKey{top, std::move(path), access, *key});
  return kErrorSuccess;
}

int32_t FileRegistry::QueryValueEx(RegistryKey key, const std::string& value_name, uint32_t* type,
                                   uint8_t* data, uint32_t* data_size) {
  const OpenKey* open = open_keys_.Find(key);
  if (open == nullptr) return kErrorInvalidHandle;
  // OpenKeyEx accepts an access of 0 and keeps it with the handle; such a handle opens but is
  // stopped here from reading values.
  if ((open->access & kKeyQueryValue) == 0) return kErrorAccessDenied;
  if (data != nullptr && data_size == nullptr) return kErrorInvalidParameter;
  const RegistryExportValue* value = open->values.FindValue(value_name);
  if (value == nullptr) return kErrorFileNotFound;

  // Set before the size checks, so a size query or a kErrorMoreData answer also tells the type.
  if (type != nullptr) *type = value->type;
  const auto size = static_cast<uint32_t>(value->data.size());
  // A null buffer asks for the size alone, letting a caller allocate and then call again.
  if (data == nullptr) {
    if (data_size != nullptr) *data_size = size;
    return kErrorSuccess;
  }
  // The needed size is reported and the buffer left untouched: 12 bytes of data with room for 8
  // sets *data_size to 12 and copies nothing.
  if (*data_size < size) {
    *data_size = size;
    return kErrorMoreData;
  }
  std::copy(value->data.begin(), value->data.end(), data);
  *data_size = size;
  return kErrorSuccess;
}

int32_t FileRegistry::CloseKey(RegistryKey key) {
  if (IsPredefinedKey(key)) return kErrorSuccess;  // as Windows: a no-op
  // A second close of the same handle finds nothing to remove and reports an invalid handle.
  return open_keys_.Remove(key) ? kErrorSuccess : kErrorInvalidHandle;
}

}  // namespace kestrel
