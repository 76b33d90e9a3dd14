#pragma once

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/run_error.h"

namespace kestrel {

// The response lines of the run in the order they were appended, each
// followed by CR LF exactly as the response file holds them. They are held in
// memory until the response file is started; from then on they stream into
// its staged file through a buffer of kStreamBufferBytes, so a large answer
// costs no more memory than a small one. The first failure met while writing
// is kept for EndStream to report; later lines are then dropped, as they can
// no longer reach the file.
class ResponseLines {
 public:
  static constexpr size_t kStreamBufferBytes = 64 * 1024;

  // Appends one line made of `parts`.
  void Append(std::initializer_list<std::string_view> parts);

  // Sends the lines held so far, and every later one, to `file`.
  void StreamTo(std::unique_ptr<StagedFile> file);
  // Records that the response file could not be started: EndStream reports
  // `failure`, and lines appended until then are dropped.
  void FailStream(const RunError& failure);
  // True from StreamTo or FailStream until EndStream.
  bool streaming() const { return mode_ != Mode::kInMemory; }
  // Why the lines can no longer reach their file: the stream's failure, or
  // its staged file gone from its place (the stream then fails with that);
  // nothing while they can, or when no stream was started.
  std::optional<RunError> StreamFault();

  // The end of a stream: the file holding every line streamed, ready to be
  // committed, or the first failure met (its temporary file already removed).
  struct StreamEnd {
    std::unique_ptr<StagedFile> file;
    std::optional<RunError> failure;
  };
  // Writes out the buffered lines and ends the stream. Lines appended
  // afterwards are held in memory again.
  StreamEnd EndStream();

  // The lines held in memory, each followed by CR LF: every line when no
  // stream was started, else only those not yet written.
  std::string_view Bytes() const { return std::string_view(data_.get(), size_); }

 private:
  enum class Mode { kInMemory, kStreaming, kFailed };
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  void Reserve(size_t needed);
  // Writes the buffered bytes to the file; a failure ends the stream.
  void Flush();
  void WriteToStream(std::string_view bytes);
  void Fail(const RunError& failure);

  Mode mode_ = Mode::kInMemory;
  std::unique_ptr<StagedFile> file_;
  std::optional<RunError> failure_;
  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kestrel
