#include "files/request_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/run_error.h"

namespace kestrel {

namespace {

constexpr char kLineEnd = '\r';
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The match of a line whose NAME's field ends at `after_name` (its first "|"
// or its end) and which ends at `line_end`.
RequestLines::Match MatchOfLine(const char* after_name, const char* line_end) {
  // Fields are separated by every "|": NAME|x|x|VALUE|ignored...
  const char* p = after_name;
  for (int separator = 0; separator < 3; ++separator) {
    if (p == line_end) return RequestLines::Match{{}, false};
    p = static_cast<const char*>(std::memchr(p, '|', static_cast<size_t>(line_end - p)));
    if (p == nullptr) return RequestLines::Match{{}, false};
    ++p;
  }
  const char* value_end =
      static_cast<const char*>(std::memchr(p, '|', static_cast<size_t>(line_end - p)));
  if (value_end == nullptr) value_end = line_end;
  return RequestLines::Match{std::string_view(p, static_cast<size_t>(value_end - p)), true};
}

}  // namespace

void RequestLines::push_back(std::string_view line) {
  text_ += line;
  text_ += kLineEnd;
  ++count_;
}

std::vector<std::string> RequestLines::lines() const {
  std::vector<std::string> result;
  result.reserve(count_);
  for (size_t begin = 0, end; begin < text_.size(); begin = end + 1) {
    end = text_.find(kLineEnd, begin);
    result.emplace_back(text_, begin, end - begin);
  }
  return result;
}

void RequestLines::ForEachMatch(std::string_view trimmed_name,
                                const std::function<bool(const Match&)>& visit) const {
  // A NAME field holds neither a field separator nor a line end.
  if (trimmed_name.find_first_of("|\r") != std::string_view::npos) return;
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  auto line_end_from = [end](const char* p) {
    return static_cast<const char*>(std::memchr(p, kLineEnd, static_cast<size_t>(end - p)));
  };

  if (trimmed_name.empty()) {
    // Lines whose NAME is nothing but spaces: looked at one by one.
    for (const char* line = begin; line < end;) {
      const char* const line_end = line_end_from(line);
      const char* p = line;
      while (*p == ' ') ++p;
      if ((*p == '|' || p == line_end) && !visit(MatchOfLine(p, line_end))) return;
      line = line_end + 1;
    }
    return;
  }

  // Finds the NAME's bytes and keeps the places where they fill a line's first
  // field, spaces around them aside. The buffer ends with a line end, so every
  // occurrence is followed by one.
  const std::string_view all(text_);
  for (size_t from = 0; from < all.size();) {
    const size_t found = all.find(trimmed_name, from);
    if (found == std::string_view::npos) return;
    const char* const hit = begin + found;
    const char* before = hit;
    while (before > begin && before[-1] == ' ') --before;
    const char* after = hit + trimmed_name.size();
    while (*after == ' ') ++after;
    if ((before != begin && before[-1] != kLineEnd) || (*after != '|' && *after != kLineEnd)) {
      from = found + 1;
      continue;
    }
    const char* const line_end = line_end_from(after);
    if (!visit(MatchOfLine(after, line_end))) return;
    from = static_cast<size_t>(line_end - begin) + 1;
  }
}

std::vector<RequestLines::Match> RequestLines::MatchesFor(std::string_view trimmed_name) const {
  std::vector<Match> matches;
  ForEachMatch(trimmed_name, [&](const Match& match) {
    matches.push_back(match);
    return true;
  });
  return matches;
}

void ReadRequestLines(SequentialFile& file, RequestLines& lines, uint64_t max_bytes) {
  std::string& text = lines.text_;
  // The kept lines are at most the file's bytes: one allocation of that size.
  text.reserve(text.size() + static_cast<size_t>(std::min(file.Size(), max_bytes)) + 1);
  size_t line_begin = text.size();
  bool after_cr = false;  // the previous chunk ended with the CR of a line end
  bool first_line = true;
  auto finish_line = [&] {
    // Many editors begin a UTF-8 file with a byte-order mark; it is not text.
    if (first_line && std::string_view(text).substr(line_begin).starts_with(kUtf8ByteOrderMark))
      text.erase(line_begin, kUtf8ByteOrderMark.size());
    first_line = false;
    if (Trim(std::string_view(text).substr(line_begin)).empty()) {
      text.resize(line_begin);
      return;
    }
    text += kLineEnd;
    ++lines.count_;
    line_begin = text.size();
  };

  char buffer[64 * 1024];
  uint64_t total = 0;
  try {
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
        const char* cr =
            static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
        if (cr == nullptr) {
          text.append(p, end);
          break;
        }
        text.append(p, cr);
        finish_line();
        p = cr + 1;
        if (p == end) {
          after_cr = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
  } catch (...) {
    text.resize(line_begin);  // the line being read is incomplete
    throw;
  }
  finish_line();
}

}  // namespace kestrel
