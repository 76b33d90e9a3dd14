#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The program's text is UTF-8 everywhere; these are its only conversions to
// and from the UTF-16 that wide parameters, wide columns and UTF-16 settings
// files use.

// The length in bytes (1 to 4) of the well-formed UTF-8 sequence that begins
// `text`, or 0 when it begins with none: empty, a stray continuation byte, an
// overlong form, an encoded surrogate, beyond U+10FFFF, or cut short.
size_t Utf8SequenceLength(std::string_view text);

// UTF-8 to UTF-16. Each byte that does not begin a well-formed sequence
// (stray continuation, overlong form, encoded surrogate, beyond U+10FFFF,
// cut short) becomes one U+FFFD and the next byte is read afresh.
std::u16string Utf8ToUtf16(std::string_view utf8);

// The number of UTF-16 code units Utf8ToUtf16 gives for `utf8`, without
// building them: the length a wide (nvarchar) parameter or column measures.
size_t Utf16Length(std::string_view utf8);

// Appends the UTF-8 form of the code point `c` (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t c, std::string& out);

// UTF-16 to UTF-8. An unpaired surrogate becomes `replacement`.
std::string Utf16ToUtf8(std::u16string_view units, std::string_view replacement);

// How a conversion treats input that is not well-formed UTF-16LE.
enum class Utf16Errors {
  kReject,   // the whole conversion fails
  kReplace,  // each broken unit becomes U+FFFD, as the ANSI functions substitute
};

// Converts UTF-16LE bytes (no byte-order mark) to UTF-8. Lone surrogates and a
// trailing odd byte are broken input. NUL units convert to NUL bytes.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes, Utf16Errors errors);

}  // namespace kestrel
