#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel::db::sandbox {

class DeskFile;

// Application-server sessions. A handle is handed out once (handles only
// grow, starting above 1000) and is live until it is logged out.

// True when the desk is set "application server down".
bool IsApplicationServerDown(DeskFile& desk);
void SetApplicationServerDown(DeskFile& desk, bool down);

// Opens a session for the object, for `user_id` or (auto-connect) none.
int64_t OpenSession(DeskFile& desk, const std::string& object_cid, int64_t object_id,
                    const std::optional<std::string>& user_id);
// Ends a live session; an unknown or ended handle is left alone.
void CloseSession(DeskFile& desk, int64_t handle);
bool IsLiveSession(DeskFile& desk, std::optional<int64_t> handle);

// True when `user_id` is a desk user whose password is `password`.
bool CheckDeskUser(DeskFile& desk, const std::string& user_id, const std::string& password);

}  // namespace kestrel::db::sandbox
