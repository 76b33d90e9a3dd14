#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The names staged files take beside their final path, on every platform:
// ".kb.<process number>.<token>.tmp", the token kStagedTokenDigits lowercase
// hexadecimal digits of the system's cryptographic random source. Another
// account cannot guess the next name, so it cannot take it first; the file is
// still created exclusively, and a name met anyway is drawn again. The sweep
// for files that ended runs left takes only these names for its own (and the
// ".kb.<process number>.<attempt>.tmp" names of earlier versions, which
// counted attempts), so a caller's ".kb.notes.tmp" is never touched.

inline constexpr size_t kStagedTokenDigits = 16;

// The name the process `process_id` gives a staged file whose token is
// `random` (kStagedTokenDigits / 2 bytes) written in hexadecimal.
std::string StagedFileName(uint32_t process_id, std::string_view random);

// A fresh name for a staged file of the process `process_id`. Throws RunError
// (57 device I/O error) when the system's random source gives nothing.
std::string NewStagedFileName(uint32_t process_id);

// The process that made a staged file of this name, or nullopt for any name
// this rule does not make (process 0, signs, leading zeros, other parts, a
// token of other digits or length).
std::optional<uint32_t> StagedFileOwner(std::string_view name);

}  // namespace kestrel
