#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class SequentialFile;

// The request lines of the run in file order, each as read. All lines live in
// one buffer, each followed by a CR (a CR never occurs inside a line), so the
// memory a request takes is about its file's size whatever the shape of its
// lines. A lookup scans the buffer for the NAME asked (no index is kept), so
// its cost follows the bytes of the request, not the number of its lines.
class RequestLines {
 public:
  // One request line whose NAME matched: its fourth field, or a note that the
  // line has fewer than four fields. `value` points into the lines and stays
  // valid until the lines change.
  struct Match {
    std::string_view value;
    bool has_value_field = true;
  };

  // Appends one line as it is; it must hold no CR.
  void push_back(std::string_view line);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // A copy of every line, in file order.
  std::vector<std::string> lines() const;

  // Calls `visit` for each line whose trimmed NAME equals `trimmed_name`
  // exactly, in file order, until `visit` returns false.
  void ForEachMatch(std::string_view trimmed_name,
                    const std::function<bool(const Match&)>& visit) const;
  // Every match of ForEachMatch, in file order.
  std::vector<Match> MatchesFor(std::string_view trimmed_name) const;

 private:
  friend void ReadRequestLines(SequentialFile& file, RequestLines& lines, uint64_t max_bytes);

  std::string text_;  // every line followed by a CR
  size_t count_ = 0;
};

// Splits request-file bytes into lines and keeps every non-blank one, as read.
// A line ends at CR LF, at a lone CR, or at the end of the file; a lone LF is
// an ordinary character. A line of nothing but spaces is blank; tabs are not
// spaces. A UTF-8 byte-order mark at the start of the file is dropped. Lines
// completed before a read failure are kept. More than `max_bytes` in the file
// (one that grows while read) fails with 7 (out of memory).
void ReadRequestLines(SequentialFile& file, RequestLines& lines, uint64_t max_bytes);

}  // namespace kestrel
