/*
 * Converts text between the locale's character set and UTF-16 code units through iconv, with
 * UTF-16LE bytes as the step between. Both public functions return early for empty text, then open
 * a Converter for their own direction, so no descriptor is kept or shared between calls.
 * LocaleToUtf16 joins byte pairs into units after the conversion; Utf16ToLocale splits units into
 * bytes before it.
 */
#include "db/odbc/wide_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "db/db_error.h"
#include "db/odbc/diagnostic_message.h"

namespace kestrel::db::odbc {

namespace {

// One iconv conversion descriptor, closed on every path.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open reports failure as -1, not null. Throwing from the constructor means the
    // destructor never closes a descriptor that was not opened.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw DatabaseFailure({OwnError(kHresultFail,
                                      std::string("No text conversion from ") + from + " to " + to +
                                          ".",
                                      "HY000")});
    }
  }
  ~Converter() { iconv_close(cd_); }
  // A copy would hold the same descriptor, and both destructors would close it.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `input`; an input unit that cannot be converted is
  // skipped (`skip` bytes) and `replacement` written in its place.
  std::string Convert(std::string_view input, size_t skip, std::string_view replacement) {
    std::string output;
    std::vector<char> chunk(4096);
    char* in = const_cast<char*>(input.data());  // iconv's interface is not const-correct
    size_t in_left = input.size();
    while (in_left > 0) {
      char* out = chunk.data();
      size_t out_left = chunk.size();
      const size_t result = iconv(cd_, &in, &in_left, &out, &out_left);
      // iconv lowers out_left by what it wrote, also when it stops early, so the good text before
      // a bad unit is kept.
      output.append(chunk.data(), chunk.size() - out_left);
      if (result != static_cast<size_t>(-1)) break;
      // The chunk is merely full: the next round goes on from the advanced `in` with the chunk
      // empty again.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an invalid or incomplete unit.
      const size_t step = std::min(skip, in_left);
      in += step;
      // The step is capped at in_left, so a lone last byte cannot make this count wrap below zero.
      in_left -= step;
      output += replacement;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    }
    return output;
  }

 private:
  iconv_t cd_;
};

const char* LocaleCodeSet() { return nl_langinfo(CODESET); }

}  // namespace

std::u16string LocaleToUtf16(std::string_view text) {
  if (text.empty()) return {};
  Converter converter("UTF-16LE", LocaleCodeSet());
  // Low byte first, as the loop below reads it back as 0xFD | 0xFF << 8 = 0xFFFD.
  static constexpr char kReplacement[] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
  const std::string bytes =
      converter.Convert(text, 1, std::string_view(kReplacement, sizeof kReplacement));
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Without the casts to unsigned char, a byte of 0x80 or more would be sign-extended where char
    // is signed and spoil the unit's high bits. The bytes AC 20 give 0x20AC.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

std::string Utf16ToLocale(std::u16string_view text) {
  if (text.empty()) return {};
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  Converter converter(LocaleCodeSet(), "UTF-16LE");
  // Skipping 2 bytes keeps the input aligned on whole units after a failure.
  return converter.Convert(bytes, 2, "?");
}

}  // namespace kestrel::db::odbc
