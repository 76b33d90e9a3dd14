/*
 * Holds the test for a valid key and the XOR that uses it. Key-file bytes and the key given to
 * ScrambleText both go through IsValidScrambleKey; the first failure is thrown, the second
 * reported. The XOR relies on that check, since it indexes the key up to position 7.
 */
#include "login/scramble_text.h"

#include "platform/run_error.h"

namespace kestrel::login {

bool IsValidScrambleKey(std::string_view key) {
  if (key.size() != kScrambleKeyLength) return false;
  for (char c : key) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code > 0x7E) return false;
  }
  return true;
}

std::string DescribeScrambleKeyProblem(std::string_view what, std::string_view path) {
  return std::string(what) + ": scramble key file '" + std::string(path) +
         "'; it must hold one line of exactly 8 printable ASCII characters";
}

std::string ScrambleKeyFromFileBytes(std::string_view bytes, std::string_view path) {
  // "\r\n" is tried first, because removing only "\n" would leave a "\r" that fails the key check.
  // One line end is removed at most, so a blank second line is refused.
  if (bytes.ends_with("\r\n")) {
    bytes.remove_suffix(2);
  } else if (bytes.ends_with('\n')) {
    bytes.remove_suffix(1);
  }
  if (!IsValidScrambleKey(bytes)) {
    throw RunError(kInvalidProcedureCall,
                   DescribeScrambleKeyProblem("Malformed scramble key", path));
  }
  return std::string(bytes);
}

std::optional<std::u16string> ScrambleText(std::u16string_view text, std::string_view key,
                                           const ErrorReporter& report) {
  if (!IsValidScrambleKey(key)) {
    if (report) {
      report("ScramblePassword",
             RunError(kInvalidProcedureCall,
                      "Invalid procedure call or argument: the scramble key is not 8 printable "
                      "ASCII characters"));
    }
    return std::nullopt;
  }
  std::u16string copy(text);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    // Text 'a' (0x61) under key character 'K' (0x4B) gives 0x2A, and 0x2A under 'K' gives 0x61
    // again.
    copy[i] = static_cast<char16_t>(copy[i] ^ static_cast<unsigned char>(key[i % kScrambleKeyLength]));
  }
  return copy;
}

}  // namespace kestrel::login
