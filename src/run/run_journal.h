#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/run_error.h"

namespace kestrel {

struct RunState;

// The run journal: for monitoring, one JSON object per run on one line (JSON
// Lines), appended to the file the installation's paths name
// ($KESTRELBATCH_JOURNAL or the installation's default); without either, no
// journal is kept. Its
// fields are listed in docs/operations.md. The record holds no password.
class RunJournal {
 public:
  // The longest text a record holds for one path, name or server; longer
  // ones are cut and say how many bytes were left out.
  static constexpr size_t kTextMaxBytes = 4096;
  // The most trapped (or logged) errors a record lists; it counts the rest.
  static constexpr size_t kTrappedMax = 32;

  // Notes the start of a run: the time, and a steady clock for its duration.
  explicit RunJournal(const RunState& state);

  // The run's record, as it stands, as one line of JSON without a line end.
  std::string Record(const RunState& state) const;

  // Appends the record and a line end to the journal in one write, under the
  // journal's lock as log lines are (waiting a short time at most, then
  // without it). Returns why it was not written, if it was not; a journal
  // that cannot be written changes neither the response nor the log.
  std::optional<RunError> Write(const RunState& state) const;

  // When the run started: the record's "time".
  const ZonedDateTime& started() const { return started_; }

 private:
  ZonedDateTime started_;
  std::chrono::steady_clock::time_point steady_start_;
};

}  // namespace kestrel
