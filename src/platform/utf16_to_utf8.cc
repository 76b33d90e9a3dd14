/*
 * Converts UTF-16LE bytes to UTF-8 in a single pass, without building a string of units first.
 * Each step reads one unit, joins it with the next when the two form a surrogate pair, and appends
 * the result. In reject mode the first broken unit ends the work and the partial output is
 * discarded.
 */
#include "platform/utf16_to_utf8.h"

#include <cstdint>

namespace kestrel {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

uint16_t UnitAt(std::string_view bytes, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                               (static_cast<uint8_t>(bytes[i + 1]) << 8));
}

bool IsHighSurrogate(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<std::string> Utf16LeToUtf8(std::string_view bytes, Utf16Errors errors) {
  std::string out;
  // Only a first guess: a two-byte unit from 0x800 up takes three bytes in UTF-8, so the string
  // may still grow.
  out.reserve(bytes.size());
  size_t i = 0;
  // Written as `i + 1 <` because `size() - 1` would wrap on empty input.
  while (i + 1 < bytes.size()) {
    const uint16_t unit = UnitAt(bytes, i);
    i += 2;
    // `i` already points past `unit`, so this looks at the next one without consuming it; if it is
    // no low surrogate, the next round reads it afresh.
    if (IsHighSurrogate(unit) && i + 1 < bytes.size() && IsLowSurrogate(UnitAt(bytes, i))) {
      const uint16_t low = UnitAt(bytes, i);
      i += 2;
      AppendUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00), out);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      if (errors == Utf16Errors::kReject) return std::nullopt;
      AppendUtf8(kReplacementCharacter, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  // The loop leaves at most one byte, and only when the length is odd.
  if (i < bytes.size()) {  // a lone trailing byte: half a unit
    if (errors == Utf16Errors::kReject) return std::nullopt;
    AppendUtf8(kReplacementCharacter, out);
  }
  return out;
}

}  // namespace kestrel
