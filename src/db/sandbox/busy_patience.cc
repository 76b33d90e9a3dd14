#include "db/sandbox/busy_patience.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace kestrel::db::sandbox {

namespace {

// SQLite's own schedule: short sleeps first, as most locks are brief.
constexpr int kDelaysMilliseconds[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

BusyPatience::Milliseconds SleepFor(BusyPatience::Milliseconds wanted) {
  const auto started = std::chrono::steady_clock::now();
  sqlite3_sleep(static_cast<int>(wanted.count()));
  return std::chrono::duration_cast<BusyPatience::Milliseconds>(std::chrono::steady_clock::now() -
                                                                started);
}

}  // namespace

BusyPatience::BusyPatience(Milliseconds allowance, Sleeper sleep)
    : left_(allowance), sleep_(sleep ? std::move(sleep) : Sleeper(SleepFor)) {}

bool BusyPatience::WaitBeforeRetry(int attempt) {
  if (left_ <= Milliseconds::zero()) return false;
  const int last = static_cast<int>(std::size(kDelaysMilliseconds)) - 1;
  const Milliseconds delay(kDelaysMilliseconds[std::clamp(attempt, 0, last)]);
  // A sleep always counts at least what was asked, so a sleeper that returns
  // early cannot make the allowance last for ever.
  left_ -= std::max(delay, sleep_(std::min(delay, left_)));
  return true;
}

}  // namespace kestrel::db::sandbox
