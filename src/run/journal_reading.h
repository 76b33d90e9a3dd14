#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kestrel {

// What monitoring takes from one run journal record (see run/run_journal.h).
struct JournalEntry {
  // When the run began, in UTC epoch milliseconds: "time_unix_ms", or for
  // records written before it was kept, the ISO 8601 "time".
  std::optional<int64_t> time_unix_ms;
  // "failed"; a record written before it was kept is judged by RunFailed
  // from what it holds (connected, response written, its return codes).
  bool failed = false;
  std::optional<int64_t> duration_ms;
  std::string request_name;  // empty when the run got none
  struct ReturnCode {
    std::string code;
    std::string source;  // REQUEST_ERROR_SOURCE; empty when none
  };
  std::vector<ReturnCode> return_codes;
};

// One line of a journal, read; nullopt when it is no record (a line torn by
// a full disk, or a foreign one).
std::optional<JournalEntry> ReadJournalLine(std::string_view line);

// The journal files monitoring reads for `journal`: the newest rotated one
// that log rotation leaves uncompressed (`journal`.1), then `journal` itself,
// oldest first. Compressed older ones are not read.
std::vector<std::string> JournalFilesToRead(const std::string& journal);

// What reading a journal's files gave.
struct JournalReading {
  uint64_t records = 0;
  uint64_t unreadable_lines = 0;  // lines that were no record
  // Why a file that is there could not be read, when one could not
  // ("PATH: the system's words"); the other files are still read.
  std::vector<std::string> failures;
};

// Reads every record of the files JournalFilesToRead names, oldest first,
// handing each to `take`; a missing file is no failure. Memory stays that of
// one line, however long the journal.
JournalReading ReadJournal(FileSystem& files, const std::string& journal,
                           const std::function<void(const JournalEntry&)>& take);

}  // namespace kestrel
