#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel::db::sandbox {

class DeskFile;

// Application-server sessions. A handle is handed out once (handles only
// grow, starting above 1000) and is live until it is logged out, or until it
// expires: a session still live three hours after it opened belongs to a run
// that was killed (a run's calls are bounded by the query timeout and the
// desk's busy wait, so no run lives nearly that long; the margin also covers a
// clock put forward for daylight saving time, as desk times are local), and
// the next session opened on the desk ends it.

// SQL pieces (fixed texts, pasted into fixed SQL): how long a session may
// stay live, and a session's state as the tool lists it.
#define DESK_SESSION_LIFETIME "3 hours"
#define DESK_SESSION_STATE                                                         \
  "CASE WHEN closed_at IS NULL THEN 'live' WHEN closed_at >= datetime(opened_at, " \
  "'+" DESK_SESSION_LIFETIME "') THEN 'expired' ELSE 'ended' END"

// True when the desk is set "application server down".
bool IsApplicationServerDown(DeskFile& desk);
void SetApplicationServerDown(DeskFile& desk, bool down);

// Ends every live session opened before the expiry cutoff.
void ExpireAbandonedSessions(DeskFile& desk);

// Opens a session for the object, for `user_id` or (auto-connect) none,
// after expiring abandoned ones.
int64_t OpenSession(DeskFile& desk, const std::string& object_cid, int64_t object_id,
                    const std::optional<std::string>& user_id);
// Ends a live session; an unknown or ended handle is left alone.
void CloseSession(DeskFile& desk, int64_t handle);
bool IsLiveSession(DeskFile& desk, std::optional<int64_t> handle);

// True when `user_id` is a desk user whose password is `password`.
bool CheckDeskUser(DeskFile& desk, const std::string& user_id, const std::string& password);

}  // namespace kestrel::db::sandbox
