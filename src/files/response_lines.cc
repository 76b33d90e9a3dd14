/*
 * Collects CR LF lines in one growing buffer and, once StreamTo supplies a file, uses that same
 * buffer to batch the writes. Append fills it, Flush empties it into the file, and an error caught
 * on the way goes to Fail, which changes the mode so that later appends return at once. EndStream
 * hands over the file or the failure and goes back to memory.
 */
#include "files/response_lines.h"

#include <cstring>
#include <new>

#include "platform/memory.h"
#include "platform/run_error.h"

namespace kestrel {

void ResponseLines::Reserve(size_t needed) {
  if (needed <= capacity_) return;
  size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
  while (capacity < needed) capacity *= 2;
  // realloc moves a large block by remapping its pages rather than copying.
  char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
  // On failure realloc leaves the old block alone and data_ still owns it, so ownership is
  // released only after this check.
  if (grown == nullptr) throw std::bad_alloc();
  data_.release();
  data_.reset(grown);
  // A large answer fills every page it grows by: fault them in at once.
  PrefaultForWriting(grown + capacity_, capacity - capacity_);
  capacity_ = capacity;
}

void ResponseLines::Append(std::initializer_list<std::string_view> parts) {
  if (mode_ == Mode::kFailed) return;
  size_t length = 2;
  for (std::string_view part : parts) length += part.size();
  // With 65000 bytes held, a line of 600 makes 65600, over the limit of 65536, so the held bytes
  // go out first and the order is kept.
  if (mode_ == Mode::kStreaming && size_ + length > kStreamBufferBytes) {
    Flush();
    if (length > kStreamBufferBytes) {
      // A line longer than the buffer goes straight to the file.
      for (std::string_view part : parts) WriteToStream(part);
      WriteToStream("\r\n");
      return;
    }
  }
  // The Flush above may have failed and switched the mode.
  if (mode_ == Mode::kFailed) return;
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

void ResponseLines::StreamTo(std::unique_ptr<StagedFile> file) {
  mode_ = Mode::kStreaming;
  file_ = std::move(file);
  Flush();
  if (mode_ == Mode::kStreaming) Reserve(kStreamBufferBytes);
}

void ResponseLines::FailStream(const RunError& failure) { Fail(failure); }

std::optional<RunError> ResponseLines::StreamFault() {
  if (mode_ == Mode::kStreaming) {
    CatchRunError([&] { file_->CheckInPlace(); }, [&](const RunError& failure) { Fail(failure); });
  }
  return mode_ == Mode::kFailed ? failure_ : std::nullopt;
}

ResponseLines::StreamEnd ResponseLines::EndStream() {
  if (mode_ == Mode::kStreaming) Flush();
  // Moving from an optional leaves it engaged, so failure_ needs the reset below.
  StreamEnd end{std::move(file_), std::move(failure_)};
  file_.reset();
  failure_.reset();
  mode_ = Mode::kInMemory;
  return end;
}

void ResponseLines::Flush() {
  const size_t size = size_;
  size_ = 0;
  WriteToStream(std::string_view(data_.get(), size));
}

void ResponseLines::WriteToStream(std::string_view bytes) {
  if (mode_ != Mode::kStreaming || bytes.empty()) return;
  CatchRunError([&] { file_->Append(bytes); }, [&](const RunError& failure) { Fail(failure); });
}

void ResponseLines::Fail(const RunError& failure) {
  mode_ = Mode::kFailed;
  failure_ = failure;
  file_.reset();  // removes its temporary file at once
  size_ = 0;
}

}  // namespace kestrel
