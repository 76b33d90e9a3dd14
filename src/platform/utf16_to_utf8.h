#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// How a conversion treats input that is not well-formed UTF-16LE.
enum class Utf16Errors {
  kReject,   // the whole conversion fails
  kReplace,  // each broken unit becomes U+FFFD, as the ANSI functions substitute
};

// Converts UTF-16LE bytes (no byte-order mark) to UTF-8. Lone surrogates and a
// trailing odd byte are broken input. NUL units convert to NUL bytes.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes, Utf16Errors errors);

}  // namespace kestrel
