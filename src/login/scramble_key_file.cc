/*
 * Locates, reads and creates the file that holds the scramble key. Reading fetches a bounded
 * number of bytes and leaves the judgement of their content to ScrambleKeyFromFileBytes; creation
 * checks the key with IsValidScrambleKey before it stages anything. NewScrambleKey touches no
 * file, and its empty result for a dry random source would be refused by that same check.
 */
#include "login/scramble_key_file.h"

#include <cstdlib>

#include "login/scramble_text.h"
#include "platform/run_error.h"
#include "platform/small_file.h"

namespace kestrel::login {
namespace {

[[noreturn]] void Refuse(RunErrorNumber number, std::string_view what, const std::string& path) {
  throw RunError(number, DescribeScrambleKeyProblem(what, path));
}

}  // namespace

std::string ScrambleKeyFilePath(std::string_view program_directory, char separator) {
  if (const char* named = std::getenv(kScrambleKeyFileVariable); named != nullptr && *named != '\0')
    return named;
  return std::string(program_directory) + separator + kScrambleKeyFileName;
}

std::string ReadScrambleKeyFile(const std::string& path) {
  // The one byte over the limit lets an overlong file show itself: it arrives as 65 bytes, which
  // cannot pass as a key line.
  SmallFile file = ReadSmallRegularFile(path, kMaxScrambleKeyFileBytes + 1);
  switch (file.status) {
    case SmallFile::Status::kRead:
      break;
    case SmallFile::Status::kMissing:
      Refuse(kFileNotFound, StandardDescription(kFileNotFound), path);
    case SmallFile::Status::kNotRegular:
      Refuse(kPathFileAccessError, "Not a regular file", path);
    case SmallFile::Status::kUnreadable:
      Refuse(kPathFileAccessError, StandardDescription(kPathFileAccessError), path);
  }
  return ScrambleKeyFromFileBytes(file.bytes, path);
}

std::string NewScrambleKey(const RandomBytes& random) {
  constexpr size_t kChoices = kNewScrambleKeyCharacters.size();
  // The largest multiple of kChoices a byte can reach: bytes from there up
  // would make the first characters likelier than the rest.
  constexpr unsigned kFairLimit = 256 - 256 % kChoices;
  std::string key;
  while (key.size() < kScrambleKeyLength) {
    // Only what is missing: no random byte is drawn to be thrown away.
    const std::string bytes = random(kScrambleKeyLength - key.size());
    if (bytes.empty()) return {};
    for (char byte : bytes) {
      const auto value = static_cast<unsigned char>(byte);
      // With 81 characters the limit is 243: byte 242 gives 242 % 81 = 80, the last character,
      // while 243 to 255 are skipped and the outer loop draws replacements.
      if (value >= kFairLimit) continue;
      key += kNewScrambleKeyCharacters[value % kChoices];
    }
  }
  return key;
}

KeyFileMade MakeScrambleKeyFile(FileSystem& files, const std::string& path, std::string_view key,
                                std::string_view line_end) {
  // Tested before the key, so an existing file is kept even when the key passed in is invalid.
  if (files.Exists(path)) return KeyFileMade::kKept;
  if (!IsValidScrambleKey(key))
    throw RunError(kInvalidProcedureCall,
                   DescribeScrambleKeyProblem("Malformed scramble key", path));
  std::unique_ptr<StagedFile> file = files.CreateStaged(path);
  file->Append(std::string(key) + std::string(line_end));
  file->Commit();
  return KeyFileMade::kMade;
}

}  // namespace kestrel::login
