/*
 * Keeps sessions, the server-down setting and the user check in tables of the desk. A session is
 * live while its closed_at is NULL; closing and expiring fill that column and keep the row. No
 * function here begins a transaction, so a caller that needs several steps to count as one must
 * hold its own.
 */
#include "db/sandbox/sessions.h"

#include "db/sandbox/desk_clock.h"
#include "db/sandbox/desk_file.h"
#include "db/sandbox/password_hash.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

bool IsApplicationServerDown(DeskFile& desk) {
  Statement flag(desk, "SELECT value FROM desk_settings WHERE name = 'application_server_down'");
  // A desk without this row counts as up, as does one with a value other than "1".
  return flag.Step() && flag.Text(0) == "1";
}

void SetApplicationServerDown(DeskFile& desk, bool down) {
  Statement flag(desk,
                 "INSERT INTO desk_settings (name, value) VALUES ('application_server_down', ?1) "
                 "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
  flag.Bind(1, std::string_view(down ? "1" : "0")).Run();
}

void ExpireAbandonedSessions(DeskFile& desk) {
  // The times are compared as text, which works because the year comes first and each field has a
  // fixed width. At 15:00:00 a session opened at 11:59:59 is closed, while one opened at 12:00:00
  // stays live.
  Statement expire(
      desk, "UPDATE sessions SET closed_at = " DESK_NOW
            " WHERE closed_at IS NULL AND opened_at < "
            "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-" DESK_SESSION_LIFETIME "')");
  expire.Run();
}

int64_t OpenSession(DeskFile& desk, const std::string& object_cid, int64_t object_id,
                    const std::optional<std::string>& user_id) {
  ExpireAbandonedSessions(desk);
  Statement insert(desk,
                   "INSERT INTO sessions (object_cid, object_id, user_id, opened_at) "
                   "VALUES (?1, ?2, ?3, " DESK_NOW ") RETURNING handle");
  insert.Bind(1, object_cid).Bind(2, object_id);
  if (user_id) {
    insert.Bind(3, *user_id);
  } else {
    insert.BindNull(3);
  }
  // The step yields the row of the RETURNING clause, so the handle is read while the statement
  // stands on it, before Run.
  insert.Step();
  const int64_t handle = insert.Integer(0);
  insert.Run();
  return handle;
}

void CloseSession(DeskFile& desk, int64_t handle) {
  // The test on closed_at keeps the first closing time when a handle is logged out twice.
  Statement close(
      desk, "UPDATE sessions SET closed_at = " DESK_NOW " WHERE handle = ?1 AND closed_at IS NULL");
  close.Bind(1, handle).Run();
}

bool IsLiveSession(DeskFile& desk, std::optional<int64_t> handle) {
  if (!handle) return false;
  Statement live(desk, "SELECT 1 FROM sessions WHERE handle = ?1 AND closed_at IS NULL");
  return live.Bind(1, *handle).Step();
}

bool CheckDeskUser(DeskFile& desk, const std::string& user_id, const std::string& password) {
  Statement user(desk, "SELECT password_hash FROM desk_users WHERE user_id = ?1");
  if (!user.Bind(1, user_id).Step()) return false;
  return VerifyPassword(password, user.Text(0));
}

}  // namespace kestrel::db::sandbox
