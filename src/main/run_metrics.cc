/*
 * Sums up the run journal as Prometheus text. WriteRunMetrics has ReadJournal hand it one record
 * at a time, and a RunMetrics adds each to its running totals, so no record is kept. Text only
 * formats those totals and changes nothing, which is why it is called after the reading has ended
 * and the unreadable lines are noted.
 */
#include "main/run_metrics.h"

#include "platform/installed_paths.h"
#include "run/run_state.h"

namespace kestrel {

namespace {

// A label value as the format writes one: \, " and line feed escaped.
std::string LabelValue(std::string_view text) {
  std::string out;
  // One pass over the input, so a backslash added here is not escaped a second time.
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Milliseconds as seconds in the shortest exact text ("0.05", "1",
// "1797571815.435"). Integer arithmetic, so a sum of many durations is exact.
std::string Seconds(int64_t ms) {
  const bool negative = ms < 0;
  // Negating after the cast to unsigned keeps the smallest int64_t from overflowing.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000);
  if (uint64_t fraction = magnitude % 1000; fraction != 0) {
    int digits = 3;
    // Trailing zeros go, and `digits` keeps the width that is left: 50 ms gives fraction 5 with
    // digits 2, padded to "05", so "0.05". The fraction is not zero here, so the loop ends.
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    const std::string shown = std::to_string(fraction);
    text += "." + std::string(digits - shown.size(), '0') + shown;
  }
  return text;
}

void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void RunMetrics::Add(const JournalEntry& entry) {
  ++(entry.failed ? failed_ : succeeded_);
  for (const JournalEntry::ReturnCode& code : entry.return_codes)
    ++return_codes_[{code.code, code.source}];
  // Compares times instead of taking the last record, so the result does not depend on the order
  // records arrive in. A record without a time still counts as a run.
  if (!entry.failed && entry.time_unix_ms &&
      (!last_success_unix_ms_ || *entry.time_unix_ms > *last_success_unix_ms_))
    last_success_unix_ms_ = entry.time_unix_ms;
  // A run with no duration, or a negative one, stays out of the histogram, so its count can be
  // lower than the runs total.
  if (entry.duration_ms && *entry.duration_ms >= 0) {
    for (size_t i = 0; i < kDurationBucketsMs.size(); ++i) {
      // Buckets are cumulative, as the format wants: 300 ms raises the 500 ms bucket and each
      // larger one. 70000 ms raises none and shows only in +Inf.
      if (*entry.duration_ms <= kDurationBucketsMs[i]) ++bucket_counts_[i];
    }
    ++timed_runs_;
    duration_sum_ms_ += *entry.duration_ms;
  }
}

std::string RunMetrics::Text() const {
  std::string out;
  Family(out, "kestrelbatch_runs_total", "counter",
         "Request runs in the run journal files read, by outcome as the journal counts it.");
  out += "kestrelbatch_runs_total{outcome=\"failed\"} " + std::to_string(failed_) + "\n";
  out += "kestrelbatch_runs_total{outcome=\"succeeded\"} " + std::to_string(succeeded_) + "\n";

  Family(out, "kestrelbatch_return_codes_total", "counter",
         "REQUEST_RETURN_CODE lines the runs answered, by code and REQUEST_ERROR_SOURCE.");
  for (const auto& [key, count] : return_codes_) {
    out += "kestrelbatch_return_codes_total{code=\"" + LabelValue(key.first) + "\",source=\"" +
           LabelValue(key.second) + "\"} " + std::to_string(count) + "\n";
  }

  Family(out, "kestrelbatch_last_success_timestamp_seconds", "gauge",
         "Start of the newest run that did not fail, in seconds since the epoch.");
  // With no successful run the sample is left out, since a 0 would read as a success in 1970.
  if (last_success_unix_ms_) {
    out += "kestrelbatch_last_success_timestamp_seconds " + Seconds(*last_success_unix_ms_) + "\n";
  }

  Family(out, "kestrelbatch_run_duration_seconds", "histogram",
         "How long the runs took, from start to the journal record.");
  for (size_t i = 0; i < kDurationBucketsMs.size(); ++i) {
    out += "kestrelbatch_run_duration_seconds_bucket{le=\"" + Seconds(kDurationBucketsMs[i]) +
           "\"} " + std::to_string(bucket_counts_[i]) + "\n";
  }
  // +Inf must equal the count below, so both come from timed_runs_.
  out +=
      "kestrelbatch_run_duration_seconds_bucket{le=\"+Inf\"} " + std::to_string(timed_runs_) + "\n";
  out += "kestrelbatch_run_duration_seconds_sum " + Seconds(duration_sum_ms_) + "\n";
  out += "kestrelbatch_run_duration_seconds_count " + std::to_string(timed_runs_) + "\n";

  Family(out, "kestrelbatch_journal_unreadable_lines_total", "counter",
         "Lines of the run journal files read that were no record.");
  out += "kestrelbatch_journal_unreadable_lines_total " + std::to_string(unreadable_lines_) + "\n";
  return out;
}

int WriteRunMetrics(RunState& state, std::ostream& out, std::ostream& errors) {
  const InstalledPath& journal = state.services.installation.journal;
  if (journal.rule == PathRule::kNone) {
    errors << "Kestrelbatch: no run journal is kept, so there are no metrics ($" << journal.variable
           << " names one)\n";
    return 1;
  }
  RunMetrics metrics;
  const JournalReading reading = ReadJournal(
      state.services.files, journal.path, [&](const JournalEntry& entry) { metrics.Add(entry); });
  // Records read before a failure are already in `metrics`; returning here drops these partial
  // totals.
  if (!reading.failures.empty()) {
    for (const std::string& failure : reading.failures)
      errors << "Kestrelbatch: the run journal cannot be read: " << failure << "\n";
    return 1;
  }
  metrics.NoteUnreadableLines(reading.unreadable_lines);
  out << metrics.Text() << std::flush;
  return 0;
}

}  // namespace kestrel
