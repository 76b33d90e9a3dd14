#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace kestrel {

// A file's permission bits as chmod takes them: "0640".
std::string PermissionBitsText(uint32_t mode);

// " (PATH: the system's words)" when the platform said why a look at a file
// fell short (FileAccess::problem), else empty: the tail of an operator's line.
std::string SystemWordsAside(const FileAccess& access);

// Why a line cannot be appended to a file that records runs, and the
// operator's fix, each in one line.
struct AppendDiagnosis {
  std::string why;
  std::string fix;
};

// Tells `fault` (from FileSystem::InspectAppend on `path`) in an operator's
// words: "log /var/log/k.log: permission denied: it belongs to alice (mode
// 0644), and this account (kestrel) may not write it", with a fix that names
// this account and, as the way out, the environment variable `variable` that
// points the file elsewhere. `what` names the file ("log", "run journal").
// A refusal of the rule that keeps other accounts out keeps the fault's own
// fix; every other fault is told from a look at what is at `path`.
AppendDiagnosis WhyCannotAppend(const AppendFault& fault, std::string_view what,
                                const std::string& path, std::string_view variable);

// Too little room on the file system that holds a file a run writes.
struct SpaceDiagnosis {
  bool full = false;  // writes fail (a failure); else little is left (a warning)
  std::string finding;
  std::string fix;
};

// The free space where `what` at `path` lives ("log", "desk"): full below
// 64 KiB, where a line or record may not fit; low below 100 MiB, where a busy
// day's log may not; nullopt with more room, or when the platform cannot tell.
std::optional<SpaceDiagnosis> LowFreeSpace(std::string_view what, const std::string& path);

}  // namespace kestrel
