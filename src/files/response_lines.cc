#include "files/response_lines.h"

#include <cstring>
#include <new>

#include "platform/memory.h"

namespace kestrel {

void ResponseLines::Reserve(size_t needed) {
  if (needed <= capacity_) return;
  size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
  while (capacity < needed) capacity *= 2;
  // realloc moves a large block by remapping its pages rather than copying.
  char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
  if (grown == nullptr) throw std::bad_alloc();
  data_.release();
  data_.reset(grown);
  // A large answer fills every page it grows by: fault them in at once.
  PrefaultForWriting(grown + capacity_, capacity - capacity_);
  capacity_ = capacity;
}

void ResponseLines::Append(std::initializer_list<std::string_view> parts) {
  size_t length = 2;
  for (std::string_view part : parts) length += part.size();
  Reserve(size_ + length);
  char* out = data_.get() + size_;
  for (std::string_view part : parts) {
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  *out++ = '\r';
  *out++ = '\n';
  size_ += length;
}

std::vector<std::string> ResponseLines::ToVector() const {
  std::vector<std::string> lines;
  const std::string_view bytes = Bytes();
  for (size_t begin = 0; begin < bytes.size();) {
    const size_t end = bytes.find("\r\n", begin);
    lines.emplace_back(bytes.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

}  // namespace kestrel
