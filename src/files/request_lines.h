#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel {

class SequentialFile;

// The request lines of the run in file order, each as read. The first lookup
// indexes the lines by trimmed NAME in one pass, so the lookups of a run cost
// one scan of the lines however many values they ask for.
class RequestLines {
 public:
  // One request line whose NAME matched: its fourth field, or a note that the
  // line has fewer than four fields.
  struct Match {
    std::string_view value;
    bool has_value_field = true;
  };

  void push_back(std::string line);
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  const std::vector<std::string>& lines() const { return lines_; }

  // The lines whose trimmed NAME equals `trimmed_name` exactly, in file order.
  std::vector<Match> MatchesFor(std::string_view trimmed_name) const;

 private:
  // A line's match, chained to the next line of the same NAME.
  struct Entry {
    Match match;
    size_t next;
  };
  static constexpr size_t kNoEntry = static_cast<size_t>(-1);

  void BuildIndex() const;

  std::vector<std::string> lines_;
  mutable bool indexed_ = false;
  mutable std::vector<Entry> entries_;  // one per line, in file order
  // NAME -> {first entry, last entry} of its chain
  mutable std::unordered_map<std::string_view, std::pair<size_t, size_t>> chains_;
};

// Splits request-file bytes into lines and keeps every non-blank one, as read.
// A line ends at CR LF, at a lone CR, or at the end of the file; a lone LF is
// an ordinary character. A line of nothing but spaces is blank; tabs are not
// spaces. A UTF-8 byte-order mark at the start of the file is dropped. Lines
// completed before a read failure are kept. More than `max_bytes` in the file
// (one that grows while read) fails with 7 (out of memory).
void ReadRequestLines(SequentialFile& file, RequestLines& lines, uint64_t max_bytes);

}  // namespace kestrel
