/*
 * Makes and recognises the names of staged files. A new name joins a process number to random
 * bytes written in hexadecimal; the parser takes such a name apart and gives the number back. Both
 * directions share the prefix, suffix and token length, so changing one of these also changes
 * which files already on disk are recognised.
 */
#include "platform/staged_file_name.h"

#include <algorithm>
#include <charconv>

#include "platform/cryptography.h"
#include "platform/run_error.h"

namespace kestrel {

namespace {

constexpr std::string_view kPrefix = ".kb.";
constexpr std::string_view kSuffix = ".tmp";

// `text` as a number written the way std::to_string writes it: digits only,
// no leading zero; nullopt otherwise or beyond 32 bits.
std::optional<uint32_t> CanonicalNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "12x" parses but leaves `end` short; 4294967296
  // sets `error` instead.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsRandomToken(std::string_view text) {
  return text.size() == kStagedTokenDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::string StagedFileName(uint32_t process_id, std::string_view random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (const char byte : random) {
    // A plain char may be negative and would index before kDigits; as unsigned, 0xAF gives 10 and
    // 15, hence "af".
    const auto value = static_cast<unsigned char>(byte);
    token += kDigits[value >> 4];
    token += kDigits[value & 0x0F];
  }
  return std::string(kPrefix) + std::to_string(process_id) + '.' + token + std::string(kSuffix);
}

std::string NewStagedFileName(uint32_t process_id) {
  const std::string random = SystemRandomBytes(kStagedTokenDigits / 2);
  // A short result would make a token that StagedFileOwner does not accept as random.
  if (random.size() != kStagedTokenDigits / 2) throw RunError(kDeviceIoError);
  return StagedFileName(process_id, random);
}

std::optional<uint32_t> StagedFileOwner(std::string_view name) {
  // The length test comes first so that prefix and suffix cannot overlap and the subtraction below
  // cannot wrap.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Splits at the first dot; a further dot lands in the token, which both token checks refuse.
  const size_t dot = middle.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<uint32_t> process = CanonicalNumber(middle.substr(0, dot));
  const std::string_view token = middle.substr(dot + 1);
  if (!process || *process == 0 || !(IsRandomToken(token) || CanonicalNumber(token))) {
    return std::nullopt;
  }
  return process;
}

}  // namespace kestrel
