#include "files/response_lines.h"

#include <cstring>
#include <new>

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
  capacity_ = capacity;
}

void ResponseLines::Append(std::initializer_list<std::string_view> parts) {
  size_t length = 2;
  for (std::string_view part : parts) length += part.size();
  Reserve(size_ + length);
  ends_.push_back(size_ + length);  // may throw: nothing has changed yet
  char* out = data_.get() + size_;
  for (std::string_view part : parts) {
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  *out++ = '\r';
  *out++ = '\n';
  size_ += length;
}

std::string_view ResponseLines::operator[](size_t i) const {
  const size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(data_.get() + begin, ends_[i] - begin - 2);
}

std::vector<std::string> ResponseLines::ToVector() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (size_t i = 0; i < size(); ++i) lines.emplace_back((*this)[i]);
  return lines;
}

}  // namespace kestrel
