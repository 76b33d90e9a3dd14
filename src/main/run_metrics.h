#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "run/journal_reading.h"

namespace kestrel {

struct RunState;

// The run journal summed up for a metrics exporter's textfile collector, in
// the Prometheus text exposition format (version 0.0.4).
class RunMetrics {
 public:
  // Upper bounds of the duration histogram's buckets, in milliseconds (the
  // journal's unit; the metrics say seconds).
  static constexpr std::array<int64_t, 10> kDurationBucketsMs = {
      50, 100, 250, 500, 1'000, 2'500, 5'000, 10'000, 30'000, 60'000};

  void Add(const JournalEntry& entry);
  void NoteUnreadableLines(uint64_t count) { unreadable_lines_ += count; }

  // The metrics: runs by outcome, return codes by code and source, the last
  // successful run's start, the duration histogram, unreadable lines. Each
  // family with its HELP and TYPE lines; label values escaped.
  std::string Text() const;

 private:
  uint64_t succeeded_ = 0;
  uint64_t failed_ = 0;
  std::map<std::pair<std::string, std::string>, uint64_t> return_codes_;
  std::optional<int64_t> last_success_unix_ms_;
  std::array<uint64_t, kDurationBucketsMs.size()> bucket_counts_{};
  uint64_t timed_runs_ = 0;
  int64_t duration_sum_ms_ = 0;
  uint64_t unreadable_lines_ = 0;
};

// "Kestrelbatch --metrics": reads the journal files (the current one and the
// newest rotated one) and writes the metrics to `out`. Counters count the
// records in those files, so they drop when log rotation moves records out of
// them; the exporter's rate() and increase() take a drop as a reset. Returns
// 0; 1, with the reason on `errors` and nothing on `out`, when no journal is
// kept or a journal file there cannot be read. Writes no log line and no
// journal record.
int WriteRunMetrics(RunState& state, std::ostream& out, std::ostream& errors);

}  // namespace kestrel
