#pragma once

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The response lines of the run in the order they were appended, kept end to
// end in one buffer exactly as the response file holds them (each line
// followed by CR LF): a large answer costs one growing allocation rather than
// one or two per line, and the file is written from the buffer as it stands.
class ResponseLines {
 public:
  // Appends one line made of `parts`.
  void Append(std::initializer_list<std::string_view> parts);

  // Every line, each followed by CR LF.
  std::string_view Bytes() const { return std::string_view(data_.get(), size_); }
  // The lines as a reader of the response file sees them: split at each
  // CR LF, so a value holding one reads as two lines.
  std::vector<std::string> ToVector() const;

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  void Reserve(size_t needed);

  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kestrel
