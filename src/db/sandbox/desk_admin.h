#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel::db::sandbox {

class DeskFile;

// Changes an administrator makes to a desk (the kestrel-sandbox tool and the
// demonstration seed). Passwords are stored only as salted hashes. Each
// throws DeskFileError, e.g. for a name that already exists.

void AddDatabaseLogin(DeskFile& desk, const std::string& login_name, const std::string& password);
void AddDeskUser(DeskFile& desk, const std::string& user_id, const std::string& full_name,
                 const std::string& password);

// Adds an object; an unknown customer id is added as a customer of that name.
void AddObject(DeskFile& desk, const std::string& object_cid, int64_t object_id,
               const std::string& name, const std::optional<std::string>& customer_id,
               const std::optional<std::string>& object_path);

void AddScimItem(DeskFile& desk, const std::string& object_cid, int64_t object_id,
                 const std::string& item, const std::optional<std::string>& value);

// Appends an entry at the end of a configuration group (made if new).
void AddConfigurationEntry(DeskFile& desk, const std::string& group, const std::string& name,
                           const std::string& value);

}  // namespace kestrel::db::sandbox
