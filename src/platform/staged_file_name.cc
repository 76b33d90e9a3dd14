#include "platform/staged_file_name.h"

#include <charconv>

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
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string StagedFileName(uint32_t process_id, uint32_t attempt) {
  return std::string(kPrefix) + std::to_string(process_id) + '.' + std::to_string(attempt) +
         std::string(kSuffix);
}

std::optional<uint32_t> StagedFileOwner(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const size_t dot = middle.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<uint32_t> process = CanonicalNumber(middle.substr(0, dot));
  if (!process || *process == 0 || !CanonicalNumber(middle.substr(dot + 1))) return std::nullopt;
  return process;
}

}  // namespace kestrel
