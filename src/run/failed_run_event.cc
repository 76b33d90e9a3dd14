/*
 * Words the event for a failed run from the run's state, its record and the fate of its journal.
 * Each helper supplies one part of the text and has wording for the case where its fact is absent.
 */
#include "run/failed_run_event.h"

#include "platform/program_identity.h"
#include "run/run_journal.h"
#include "run/run_record.h"
#include "run/run_state.h"

namespace kestrel {

namespace {

std::string RequestText(const RunState& state) {
  if (state.WorkDirectory.empty()) return "a run that named no request";
  return "request \"" + state.RequestName + "\" in " + state.WorkDirectory;
}

std::string FailingCodeText(const RunRecord& record) {
  // A recorded code wins. Without one, an unopened connection is named, and an unwritten response
  // is what remains for a run already judged failed.
  if (std::string code = FirstFailingCode(record); !code.empty()) return code;
  if (!record.connection_opened) return "none (the database connection was not opened)";
  return "none (the response was not written)";
}

std::string JournalText(const RunState& state, const RunJournal& journal,
                        const std::optional<RunError>& journal_failure) {
  const InstalledPath& where = state.services.installation.journal;
  // With no journal located there is no path to show, so the variable that would name one is given
  // instead.
  if (where.rule == PathRule::kNone) {
    return "none kept (" + where.variable_reference + " names one)";
  }
  if (journal_failure) {
    // The context, when there is one, replaces the description instead of being added to it.
    return where.path + ", not written: " +
           (journal_failure->context().empty() ? journal_failure->description()
                                               : journal_failure->context());
  }
  return where.path + ", the record with \"time\":\"" + Iso8601Text(journal.started()) +
         "\" and \"pid\":" + std::to_string(CurrentProcessId());
}

}  // namespace

std::optional<std::string> FailedRunEventText(const RunState& state, const RunJournal& journal,
                                              const std::optional<RunError>& journal_failure) {
  if (!RunFailed(state.record)) return std::nullopt;
  return state.ProgramName() + ": " + RequestText(state) +
         " failed.\r\nFirst failing return code: " + FailingCodeText(state.record) +
         "\r\nRun journal: " + JournalText(state, journal, journal_failure);
}

}  // namespace kestrel
