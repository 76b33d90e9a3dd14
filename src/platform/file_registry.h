#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_export.h"

namespace kestrel {

// Yields the whole registry file, or nullopt when it is missing, unreadable or
// larger than kMaxRegistryFileBytes.
using RegistryFileReader = std::function<std::optional<std::string>()>;

// Reads the file at `path` with standard C++ I/O, never more than the cap + 1
// bytes, so a huge or endless file costs bounded memory.
std::optional<std::string> ReadRegistryFile(const std::string& path);

// Why the registry file may not be read (see Registry::Refusal); empty when it
// may.
using RegistryFileGuard = std::function<std::string()>;

// How often a FileRegistry consults its file.
enum class RegistryFileReading {
  // Every OpenKeyEx and Refusal checks (and OpenKeyEx reads and parses) the
  // file anew: a long-lived reader sees every change.
  kEveryOpen,
  // The first of them checks, reads and parses the file, and every later one
  // answers from that: a run takes all its settings from one version of the
  // file and pays for the check and the parse once.
  kOncePerRun,
};

// The registry of a POSIX machine: a read-only registry-export file, with the
// status codes, types and byte sizes of the Windows ANSI registry functions.
// The file is consulted as `reading` says; an open handle keeps the key's
// values as they were read then. A missing, unreadable or malformed file
// reads as a missing key. Not thread-safe: one run uses it from one thread.
class FileRegistry : public Registry {
 public:
  // The file at `path`, refused while someone besides root and this account
  // may change it (FindLooseSettings): whoever can point "Server" at their
  // own host collects the password.
  explicit FileRegistry(const std::string& path,
                        RegistryFileReading reading = RegistryFileReading::kEveryOpen);
  explicit FileRegistry(RegistryFileReader reader, RegistryFileGuard guard = {},
                        RegistryFileReading reading = RegistryFileReading::kEveryOpen);

  // kErrorAccessDenied when `access` asks for more than reading (the file is
  // never written) or the guard refuses the file; kErrorFileNotFound for a
  // missing key or unusable file; kErrorInvalidHandle when `root` is neither
  // predefined nor open.
  int32_t OpenKeyEx(RegistryKey root, const std::string& sub_key, uint32_t options, uint32_t access,
                    RegistryKey* result) override;
  int32_t QueryValueEx(RegistryKey key, const std::string& value_name, uint32_t* type,
                       uint8_t* data, uint32_t* data_size) override;
  int32_t CloseKey(RegistryKey key) override;
  std::string Refusal() override;

 private:
  struct OpenKey {
    RegistryKey root;
    std::string path;  // below `root`, as the caller spelled it
    uint32_t access;
    RegistryExportKey values;
  };

  // The parsed file, read anew or kept as `reading_` says; null when it is
  // missing, unreadable or malformed.
  const RegistryExport* File();

  RegistryFileReader reader_;
  RegistryFileGuard guard_;
  RegistryFileReading reading_;
  std::optional<std::string> refusal_;  // from the last check
  std::optional<RegistryExport> file_;  // from the last reading
  bool read_ = false;                   // file_ holds a reading
  OpenRegistryKeys<OpenKey> open_keys_;
};

// Whether the registry file at `path` parses as a run reads it: nullopt when
// it does, else why not and on which line (line 0: the file as a whole, e.g.
// missing, unreadable, too large, no header line).
std::optional<RegistryExportError> RegistryFileFault(const std::string& path);

// The keys the registry file at `path` lists, as spelled; empty when it does
// not parse.
std::vector<std::string> RegistryFileKeyNames(const std::string& path);

}  // namespace kestrel
