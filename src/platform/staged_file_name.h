#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The names staged files take beside their final path, on every platform:
// ".kb.<process number>.<attempt>.tmp". The sweep for files that ended runs
// left takes only these names for its own, so a caller's ".kb.notes.tmp" is
// never touched.

// The name the process `process_id` gives its `attempt`-th staged file.
std::string StagedFileName(uint32_t process_id, uint32_t attempt);

// The process that made a staged file of this name, or nullopt for any name
// StagedFileName does not make (process 0, signs, leading zeros, other parts).
std::optional<uint32_t> StagedFileOwner(std::string_view name);

}  // namespace kestrel
