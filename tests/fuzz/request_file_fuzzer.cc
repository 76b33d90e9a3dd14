// Feeds arbitrary bytes to the request-file reader and looks values up in what
// it kept: nothing may crash, and every kept line must be non-blank, also
// when the bytes run past the reader's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
  for (const std::string& line : lines.lines()) {
    if (kestrel::Trim(line).empty()) std::abort();
    if (line.find('\r') != std::string::npos) std::abort();
  }
  for (const char* name : {"REQUEST_TYPE", "REQUEST_METHOD", "REQUEST_DESCRIPTION", "", "|"}) {
    for (const auto& match : lines.MatchesFor(name)) {
      if (match.value.find('|') != std::string::npos) std::abort();
    }
  }
  return 0;
}
