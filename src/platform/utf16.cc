/*
 * Converts between UTF-8 and UTF-16 by way of single code points. Utf8SequenceLength alone decides
 * what is well-formed UTF-8; DecodeUtf8 builds on it and feeds both Utf8ToUtf16 and Utf16Length,
 * which is why their counts agree. In the other direction AppendUnits pairs surrogates for both
 * UTF-16 readers and reports broken input, leaving each caller to decide whether that matters.
 */
#include "platform/utf16.h"

#include <cstdint>

namespace kestrel {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes the well-formed UTF-8 sequence at `text[i]`, advancing `i` past it;
// on ill-formed input gives U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const size_t length = Utf8SequenceLength(text.substr(i));
  if (length == 0) {
    ++i;
    return kReplacementCharacter;
  }
  // Indexed by sequence length: the mask keeps the payload bits of the lead byte, and each later
  // byte adds six. E2 82 AC goes 0x2, 0x82, 0x20AC.
  constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<uint8_t>(text[i]) & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
  i += length;
  return c;
}

// Low byte first: AC 20 gives 0x20AC. The caller must make sure that `i + 1` is within `bytes`.
uint16_t UnitAt(std::string_view bytes, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                               (static_cast<uint8_t>(bytes[i + 1]) << 8));
}

// Appends `units` as UTF-8, an unpaired surrogate as `replacement`. Returns
// false when there was one.
bool AppendUnits(std::u16string_view units, std::string_view replacement, std::string& out) {
  out.reserve(out.size() + units.size());
  bool well_formed = true;
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The `++i`
      // consumes the low half, so the loop does not meet it again as unpaired.
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00), out);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // Only this unit is consumed, so an ordinary character after a lone high surrogate is kept.
      out += replacement;
      well_formed = false;
    } else {
      AppendUtf8(unit, out);
    }
  }
  return well_formed;
}

}  // namespace

// Does not check `c`: a surrogate passed in would be encoded as three bytes that
// Utf8SequenceLength refuses.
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

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte (Unicode's well-formed table)
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // Must precede the loop, which reads up to `length` bytes without a bounds check of its own.
  if (length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t b = byte(k);
    // Only the second byte has a narrowed range: E0 80 80 fails because 0x80 is below 0xA0.
    if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return length;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string units;
  // Enough for any input: a sequence never gives more units than it has bytes, and a broken byte
  // gives one.
  units.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = DecodeUtf8(utf8, i);
    if (c >= 0x10000) {
      // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give D83D, its lower ten 0x200
      // give DE00.
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) units += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string Utf16ToUtf8(std::u16string_view units, std::string_view replacement) {
  std::string out;
  AppendUnits(units, replacement, out);
  return out;
}

std::optional<std::string> Utf16LeToUtf8(std::string_view bytes, Utf16Errors errors) {
  // The division drops an odd last byte, which keeps UnitAt in bounds; that byte is dealt with
  // after the units.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(UnitAt(bytes, 2 * i));
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  // AppendUnits has to stay the left operand: it fills `out`, and with the size test first an odd
  // length would skip it and lose the text.
  const bool broken = !AppendUnits(units, kReplacement, out) || bytes.size() % 2 != 0;
  if (broken && errors == Utf16Errors::kReject) return std::nullopt;
  if (bytes.size() % 2 != 0) out += kReplacement;  // a lone trailing byte: half a unit
  return out;
}

}  // namespace kestrel
