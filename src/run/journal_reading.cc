/*
 * Reads run journals back for monitoring. File contents are cut into lines, each line is parsed
 * into an entry, and entries are passed on as they are found while the totals gather in the
 * returned reading. Lines that are no record are counted and files that fail are listed, so
 * neither stops the rest.
 */
#include "run/journal_reading.h"

#include <memory>

#include "files/json_reader.h"
#include "platform/date_time.h"
#include "platform/run_error.h"
#include "run/run_record.h"

namespace kestrel {

namespace {

// A missing member and a member that is not text both come out as empty text.
std::string TextOf(const JsonValue* value) {
  const std::string* text = value == nullptr ? nullptr : value->Text();
  return text == nullptr ? std::string() : *text;
}

bool TrueAt(const JsonValue& record, std::string_view name) {
  const JsonValue* value = record.Member(name);
  return value != nullptr && value->Bool().value_or(false);
}

// Hands each line of the file (without its line end) to `take`.
void ForEachLine(SequentialFile& file, const std::function<void(std::string_view)>& take) {
  // Holds the unfinished tail between reads: if a read ends in "ab\ncd", "ab" is handed over and
  // "cd" waits for the next block.
  std::string pending;
  char buffer[64 * 1024];
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, n);
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      take(std::string_view(pending).substr(start, end - start));
    pending.erase(0, start);
  }
  // The last line may lack its line end and is still handed over.
  if (!pending.empty()) take(pending);
}

}  // namespace

std::optional<JournalEntry> ReadJournalLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::optional<JsonValue> record = ReadJson(line);
  // "time" is what marks a record: valid JSON without it is rejected.
  if (!record || record->Member("time") == nullptr) return std::nullopt;
  JournalEntry entry;
  // The number wins when it is an integer. If the text cannot be parsed either, the time stays
  // unset and the entry is still returned.
  if (const JsonValue* ms = record->Member("time_unix_ms"); ms != nullptr && ms->Integer()) {
    entry.time_unix_ms = ms->Integer();
  } else if (const std::optional<ZonedDateTime> time =
                 ParseIso8601(TextOf(record->Member("time")))) {
    entry.time_unix_ms = UnixMilliseconds(*time);
  }
  if (const JsonValue* ms = record->Member("duration_ms")) entry.duration_ms = ms->Integer();
  entry.request_name = TextOf(record->Member("request_name"));
  if (const JsonValue* codes = record->Member("return_codes"); codes && codes->Items()) {
    for (const JsonValue& code : *codes->Items()) {
      entry.return_codes.push_back({TextOf(code.Member("code")), TextOf(code.Member("source"))});
    }
  }
  // A "failed" that is not a boolean is treated like a missing one.
  if (const JsonValue* failed = record->Member("failed"); failed != nullptr && failed->Bool()) {
    entry.failed = *failed->Bool();
  } else {
    // Written before "failed" was kept: the rule applied to what it holds.
    RunRecord older;
    older.connection_opened = TrueAt(*record, "connection_opened");
    older.response_written = TrueAt(*record, "response_written");
    for (const JournalEntry::ReturnCode& code : entry.return_codes)
      older.return_codes.push_back({code.code, {}, code.source});
    entry.failed = RunFailed(older);
  }
  return entry;
}

std::vector<std::string> JournalFilesToRead(const std::string& journal) {
  return {journal + ".1", journal};
}

JournalReading ReadJournal(FileSystem& files, const std::string& journal,
                           const std::function<void(const JournalEntry&)>& take) {
  JournalReading reading;
  for (const std::string& path : JournalFilesToRead(journal)) {
    // The try sits inside the loop, so an error ends the current file alone, and entries already
    // taken from it stay counted.
    try {
      const std::unique_ptr<SequentialFile> file = files.OpenForReading(path);
      if (!file) continue;
      ForEachLine(*file, [&](std::string_view line) {
        // Empty lines count neither as records nor as unreadable.
        if (line.empty()) return;
        if (const std::optional<JournalEntry> entry = ReadJournalLine(line)) {
          ++reading.records;
          take(*entry);
        } else {
          ++reading.unreadable_lines;
        }
      });
    } catch (const RunError& error) {
      reading.failures.push_back(error.context().empty() ? path + ": " + error.description()
                                                         : error.context());
    }
  }
  return reading;
}

}  // namespace kestrel
