// Feeds arbitrary bytes to the request-file reader and looks values up in what
// it kept: nothing may crash, and every kept line must be non-blank, also
// when the bytes run past the reader's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/request_lines.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/run_error.h"

namespace {

// Hands the input out in small, uneven pieces so line ends straddle reads.
class BytesFile : public kestrel::SequentialFile {
 public:
  BytesFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(char* buffer, size_t n) override {
    size_t count = std::min(n, size_ - position_);
    if (count > 7) count = 1 + (position_ * 31 + 7) % count;
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
  }
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BytesFile file(data, size);
  kestrel::RequestLines lines;
  // Odd sizes read under a bound of half the input: the lines before it stay.
  try {
    kestrel::ReadRequestLines(file, lines, size % 2 ? size / 2 : size);
  } catch (const kestrel::RunError& error) {
    if (size % 2 == 0 || error.number() != kestrel::kOutOfMemory) std::abort();
  }
  const std::vector<std::string> kept = lines.lines();
  if (kept.size() != lines.size()) std::abort();
  for (const std::string& line : kept) {
    if (kestrel::Trim(line).empty()) std::abort();
    if (line.find('\r') != std::string::npos) std::abort();
  }
  // The lookup must find what splitting every line anew finds, also for the
  // NAMEs the input itself carries.
  std::vector<std::string> names = {"REQUEST_TYPE", "REQUEST_METHOD", "REQUEST_DESCRIPTION", "",
                                    "|"};
  for (size_t i = 0; i < kept.size() && i < 4; ++i) {
    names.emplace_back(kestrel::Trim(std::string_view(kept[i]).substr(0, kept[i].find('|'))));
  }
  for (const std::string& name : names) {
    std::vector<std::pair<std::string, bool>> expected;
    for (const std::string& line : kept) {
      std::vector<std::string_view> fields;
      for (size_t begin = 0;;) {
        const size_t end = line.find('|', begin);
        fields.push_back(std::string_view(line).substr(begin, end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
      }
      if (kestrel::Trim(fields[0]) != name) continue;
      expected.emplace_back(fields.size() >= 4 ? std::string(fields[3]) : "", fields.size() >= 4);
    }
    std::vector<std::pair<std::string, bool>> found;
    for (const auto& match : lines.MatchesFor(name)) {
      found.emplace_back(std::string(match.value), match.has_value_field);
    }
    if (found != expected) std::abort();
  }
  return 0;
}
