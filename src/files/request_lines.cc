#include "files/request_lines.h"

#include <cstring>

#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/run_error.h"

namespace kestrel {

void RequestLines::push_back(std::string line) {
  lines_.push_back(std::move(line));
  indexed_ = false;
}

void RequestLines::BuildIndex() const {
  entries_.clear();
  chains_.clear();
  entries_.reserve(lines_.size());
  chains_.reserve(lines_.size());
  for (const std::string& line : lines_) {
    const std::string_view text = line;
    // Fields are separated by every "|": NAME|x|x|VALUE|ignored...
    size_t separators[3];
    size_t found = 0;
    for (size_t pos = text.find('|'); pos != std::string_view::npos && found < 3;
         pos = text.find('|', pos + 1)) {
      separators[found++] = pos;
    }
    const std::string_view name = Trim(text.substr(0, found ? separators[0] : text.size()));
    Match match;
    if (found < 3) {
      match.has_value_field = false;
    } else {
      const size_t value_begin = separators[2] + 1;
      const size_t value_end = text.find('|', value_begin);
      match.value =
          text.substr(value_begin, value_end == std::string_view::npos ? std::string_view::npos
                                                                       : value_end - value_begin);
    }
    const size_t index = entries_.size();
    entries_.push_back(Entry{match, kNoEntry});
    const auto [chain, inserted] = chains_.try_emplace(name, index, index);
    if (!inserted) {
      entries_[chain->second.second].next = index;
      chain->second.second = index;
    }
  }
  indexed_ = true;
}

std::vector<RequestLines::Match> RequestLines::MatchesFor(std::string_view trimmed_name) const {
  if (!indexed_) BuildIndex();
  std::vector<Match> matches;
  const auto chain = chains_.find(trimmed_name);
  if (chain == chains_.end()) return matches;
  for (size_t i = chain->second.first; i != kNoEntry; i = entries_[i].next) {
    matches.push_back(entries_[i].match);
  }
  return matches;
}

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

void ReadRequestLines(SequentialFile& file, RequestLines& lines, uint64_t max_bytes) {
  std::string current;
  bool after_cr = false;  // the previous chunk ended with the CR of a line end
  bool first_line = true;
  auto finish_line = [&] {
    // Many editors begin a UTF-8 file with a byte-order mark; it is not text.
    if (first_line && current.starts_with(kUtf8ByteOrderMark))
      current.erase(0, kUtf8ByteOrderMark.size());
    first_line = false;
    if (!Trim(current).empty()) lines.push_back(std::move(current));
    current.clear();
  };

  char buffer[64 * 1024];
  uint64_t total = 0;
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
    total += n;
    if (total > max_bytes) throw RunError(kOutOfMemory);
    const char* p = buffer;
    const char* const end = buffer + n;
    if (after_cr) {
      after_cr = false;
      if (*p == '\n') ++p;  // the LF of CR LF
    }
    while (p < end) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
      if (cr == nullptr) {
        current.append(p, end);
        break;
      }
      current.append(p, cr);
      finish_line();
      p = cr + 1;
      if (p == end) {
        after_cr = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
  }
  finish_line();
}

}  // namespace kestrel
