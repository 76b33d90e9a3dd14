/*
 * Turns the facts gathered in RunState and its RunRecord into one line of JSON and appends it to
 * the journal. The constructor takes the start time, so the object has to be made as the run
 * begins. Record reads the state as it stands at the call, and Write adds the line end and hands a
 * RunError back instead of letting it travel. Long texts are cut and lists capped, with counts for
 * the entries left out.
 */
#include "run/run_journal.h"

#include "files/json_text.h"
#include "files/log_text.h"
#include "kestrel_version.h"
#include "platform/program_identity.h"
#include "run/login_settings.h"
#include "run/run_state.h"

namespace kestrel {

namespace {

std::string Bounded(std::string_view text) { return CutToBound(text, RunJournal::kTextMaxBytes); }

std::string ErrorJson(const RecordedError& error) {
  return JsonObjectText()
      .Add("routine", Bounded(error.routine))
      .Add("number", static_cast<int64_t>(error.number))
      .Add("description", Bounded(error.description))
      .Add("context", Bounded(error.context))
      .Text();
}

std::string ReturnCodesJson(const std::vector<NotedReturnCode>& codes) {
  std::string json = "[";
  for (const NotedReturnCode& noted : codes) {
    // A size above 1 means an object already follows the opening bracket, so the comma goes only
    // between entries.
    if (json.size() > 1) json += ',';
    JsonObjectText code;
    // Code, message and source go in without Bounded: they were cut to kNotedTextMaxBytes when the
    // response lines were appended.
    code.Add("code", noted.code);
    if (noted.message.empty()) {
      code.AddNull("message");
    } else {
      code.Add("message", noted.message);
    }
    if (noted.source.empty()) {
      code.AddNull("source");
    } else {
      code.Add("source", noted.source);
    }
    code.Add("after_response", noted.after_response);
    json += code.Text();
  }
  return json + "]";
}

std::string ErrorsJson(const std::vector<RecordedError>& errors) {
  std::string json = "[";
  // Lists the earliest errors up to kTrappedMax; NotListed gives the count of the rest.
  for (size_t i = 0; i < errors.size() && i < RunJournal::kTrappedMax; ++i) {
    if (i > 0) json += ',';
    json += ErrorJson(errors[i]);
  }
  return json + "]";
}

// With 40 errors and a cap of 32 this gives 8; with 32 or fewer it gives 0. The sizes are
// unsigned, so the comparison must come before the subtraction, which would otherwise wrap.
int64_t NotListed(const std::vector<RecordedError>& errors) {
  return static_cast<int64_t>(
      errors.size() > RunJournal::kTrappedMax ? errors.size() - RunJournal::kTrappedMax : 0);
}

}  // namespace

// The zoned time is for display, while the duration comes from the steady clock, so setting the
// system clock during a run does not distort it.
RunJournal::RunJournal(const RunState& state)
    : started_(state.services.clock.NowZoned()), steady_start_(std::chrono::steady_clock::now()) {}

std::string RunJournal::Record(const RunState& state) const {
  const RunRecord& record = state.record;
  JsonObjectText json;
  json.Add("time", Iso8601Text(started_))
      .Add("time_unix_ms", UnixMilliseconds(started_))
      .Add("pid", CurrentProcessId())
      .Add("program", Bounded(state.ProgramName()))
      .Add("version", kProjectVersion);
  // Both are taken from the command line together, or neither is.
  if (state.WorkDirectory.empty()) {
    json.AddNull("request_name").AddNull("request_directory");
  } else {
    json.Add("request_name", Bounded(state.RequestName))
        .Add("request_directory", Bounded(state.WorkDirectory));
  }
  const InstalledPath& settings = state.services.installation.settings;
  json.Add("settings", Bounded(LoginSettingsPlace(settings)))
      .Add("settings_rule", settings.rule_text)
      .Add("server", Bounded(state.ServerName))
      .Add("connection_opened", record.connection_opened)
      .AddJson("return_codes", ReturnCodesJson(record.return_codes))
      .Add("return_codes_not_listed", static_cast<int64_t>(record.return_codes_not_noted))
      .Add("response_written", record.response_written);
  // Facts that did not occur are written as null, not left out, so a reader of the journal finds
  // the same keys in every record.
  if (record.response_failure) {
    json.AddJson("response_error", ErrorJson(*record.response_failure));
  } else {
    json.AddNull("response_error");
  }
  if (record.earlier_response_kept) {
    json.AddJson("earlier_response_kept", ErrorJson(*record.earlier_response_kept));
  } else {
    json.AddNull("earlier_response_kept");
  }
  if (record.desk_change_refused) {
    json.AddJson("desk_change_refused", ErrorJson(*record.desk_change_refused));
  } else {
    json.AddNull("desk_change_refused");
  }
  // Trapped errors do not enter into "failed", whereas one logged error is enough to set it. The
  // duration is taken at this call, so a second call on the same state can give a larger one.
  json.AddJson("trapped", ErrorsJson(record.trapped))
      .Add("trapped_not_listed", NotListed(record.trapped))
      .AddJson("logged_errors", ErrorsJson(record.logged))
      .Add("logged_errors_not_listed", NotListed(record.logged))
      .Add("failed", RunFailed(record))
      .Add("log_lines_failed", static_cast<int64_t>(record.log_lines_failed))
      .Add("log_lock_given_up", state.log_lock_patience.given_up())
      .Add("duration_ms",
           static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - steady_start_)
                                    .count()));
  return json.Text();
}

std::optional<RunError> RunJournal::Write(const RunState& state) const {
  std::optional<RunError> failure;
  CatchRunError(
      [&] {
        const InstalledPath& journal = state.services.installation.journal;
        // An installation without a journal is no failure: the result stays empty, as after a
        // successful write.
        if (journal.rule == PathRule::kNone) return;
        // The journal gets a patience of its own, so waiting for its lock does not draw on
        // state.log_lock_patience, which the record reports.
        LockPatience patience;
        state.services.files.Append(journal.path, Record(state) + "\n", patience);
      },
      [&](const RunError& error) { failure = error; });
  return failure;
}

}  // namespace kestrel
