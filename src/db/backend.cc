/*
 * Holds complete answers in memory behind the same forward-only interfaces a streaming back end
 * offers, and picks a back end from the server setting. Sets and rows are moved out as the reader
 * reaches them, so each can be read only once. The opener built by RouteByServer decides anew at
 * each call, by asking SandboxDeskOf.
 */
#include "db/backend.h"

#include <deque>

namespace kestrel::db {

namespace {

class CompleteResultsInMemory final : public Results {
 public:
  // A ResultSet owns its rows through a unique_ptr and cannot be copied, hence the move iterators.
  explicit CompleteResultsInMemory(std::vector<ResultSet> sets)
      : sets_(std::make_move_iterator(sets.begin()), std::make_move_iterator(sets.end())) {}

  std::optional<ResultSet> NextResultSet() override {
    if (sets_.empty()) return std::nullopt;
    ResultSet set = std::move(sets_.front());
    sets_.pop_front();
    return set;
  }

 private:
  std::deque<ResultSet> sets_;
};

}  // namespace

bool BufferedRows::Next(std::vector<DbValue>& row) {
  if (next_ >= rows_.size()) return false;
  row = std::move(rows_[next_++]);  // a row passed is never read again
  return true;
}

ResultSet BufferedResultSet(std::vector<std::string> column_names,
                            std::vector<std::vector<DbValue>> rows) {
  return ResultSet{std::move(column_names), std::make_unique<BufferedRows>(std::move(rows))};
}

std::unique_ptr<Results> CompleteResults(std::vector<ResultSet> sets) {
  return std::make_unique<CompleteResultsInMemory>(std::move(sets));
}

std::optional<std::string_view> SandboxDeskOf(std::string_view server) {
  constexpr std::string_view kSandboxServerPrefix = "sandbox:";
  if (!server.starts_with(kSandboxServerPrefix)) return std::nullopt;
  // The result points into the caller's text. "sandbox:" alone gives an empty view, not nullopt,
  // so it still goes to the sandbox.
  return server.substr(kSandboxServerPrefix.size());
}

BackendOpener RouteByServer(BackendOpener production, BackendOpener sandbox) {
  return [production = std::move(production),
          sandbox = std::move(sandbox)](const ConnectionString& cs) -> std::unique_ptr<Backend> {
    const std::optional<std::string_view> desk = SandboxDeskOf(cs.server);
    if (!desk) return production(cs);
    ConnectionString desk_cs = cs;
    desk_cs.server = std::string(*desk);
    return sandbox(desk_cs);
  };
}

}  // namespace kestrel::db
