/*
 * Adds logins, users, objects, SCIM items and configuration entries to a desk. Each public
 * function prepares a Statement, binds its values by number and runs it; inserts with a
 * caller-chosen key go through InsertNew, which turns a taken key into a message naming the entry.
 * No function here begins a transaction, so a caller that needs several additions to stand or fall
 * together must hold a WriteTransaction around them, as the demonstration seed does.
 */
#include "db/sandbox/desk_admin.h"

#include <sqlite3.h>

#include "db/stored_procedure_call.h"

#include "db/sandbox/desk_clock.h"
#include "db/sandbox/desk_file.h"
#include "db/sandbox/password_hash.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

namespace {

// A missing value is stored as SQL NULL, which stays distinct from an empty text.
void BindOptional(Statement& statement, int index, const std::optional<std::string>& value) {
  if (value) {
    statement.Bind(index, *value);
  } else {
    statement.BindNull(index);
  }
}

// Runs an insert; a row whose key is already taken is told as `what`
// already existing, in the words an administrator used.
void InsertNew(Statement& insert, const std::string& what) {
  try {
    insert.Run();
  } catch (const DeskFileError& failure) {
    // The extended codes tell a taken key from other constraint failures, which share the primary
    // code SQLITE_CONSTRAINT and are rethrown unchanged below.
    if (failure.code() == SQLITE_CONSTRAINT_PRIMARYKEY ||
        failure.code() == SQLITE_CONSTRAINT_UNIQUE) {
      // Keeps the code and replaces only the words, for example "user 'demo' already exists".
      throw DeskFileError(failure.code(), what + " already exists");
    }
    throw;
  }
}

std::string ObjectName(const std::string& object_cid, int64_t object_id) {
  return "object " + object_cid + " " + std::to_string(object_id);
}

}  // namespace

void AddDatabaseLogin(DeskFile& desk, const std::string& login_name, const std::string& password) {
  Statement insert(desk,
                   "INSERT INTO db_logins (login_name, password_hash, created_at) "
                   "VALUES (?1, ?2, " DESK_NOW ")");
  // Only the result of HashPassword is bound; the password itself is not written to the desk.
  insert.Bind(1, login_name).Bind(2, HashPassword(password));
  InsertNew(insert, "database login '" + login_name + "'");
}

void AddDeskUser(DeskFile& desk, const std::string& user_id, const std::string& full_name,
                 const std::string& password) {
  Statement insert(desk,
                   "INSERT INTO desk_users (user_id, full_name, password_hash, created_at) "
                   "VALUES (?1, ?2, ?3, " DESK_NOW ")");
  insert.Bind(1, user_id).Bind(2, full_name).Bind(3, HashPassword(password));
  InsertNew(insert, "user '" + user_id + "'");
}

void AddObject(DeskFile& desk, const std::string& object_cid, int64_t object_id,
               const std::string& name, const std::optional<std::string>& customer_id,
               const std::optional<std::string>& object_path) {
  // Every procedure takes the CID as its first input, declared this long.
  if (object_cid.size() > static_cast<size_t>(kObjectCidSize)) {
    // Thrown before the customer insert below, so a refused CID leaves no new customer behind.
    throw DeskFileError(SQLITE_CONSTRAINT_CHECK, "object CID '" + object_cid +
                                                     "' is longer than the " +
                                                     std::to_string(kObjectCidSize) +
                                                     " bytes the procedures declare for it");
  }
  if (customer_id) {
    // Runs before the object's insert, so the customer row is there when the object names it. ?1
    // serves as both id and name; for a known id the conflict clause does nothing, which leaves
    // that customer's existing name alone.
    Statement customer(desk,
                       "INSERT INTO customers (customer_id, name) VALUES (?1, ?1) "
                       "ON CONFLICT (customer_id) DO NOTHING");
    customer.Bind(1, *customer_id).Run();
  }
  Statement insert(desk,
                   "INSERT INTO objects (object_cid, object_id, name, customer_id, object_path) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, object_cid).Bind(2, object_id).Bind(3, name);
  BindOptional(insert, 4, customer_id);
  BindOptional(insert, 5, object_path);
  InsertNew(insert, ObjectName(object_cid, object_id));
}

void AddScimItem(DeskFile& desk, const std::string& object_cid, int64_t object_id,
                 const std::string& item, const std::optional<std::string>& value) {
  Statement object(desk, "SELECT 1 FROM objects WHERE object_cid = ?1 AND object_id = ?2");
  // Step() tells whether a row was found. Asking before the insert allows a message that names the
  // object and the command that adds it.
  if (!object.Bind(1, object_cid).Bind(2, object_id).Step()) {
    throw DeskFileError(
        SQLITE_CONSTRAINT_FOREIGNKEY,
        "no " + ObjectName(object_cid, object_id) + " on the desk; add it first with add-object");
  }
  Statement insert(desk,
                   "INSERT INTO scim_items (object_cid, object_id, item, value) "
                   "VALUES (?1, ?2, ?3, ?4)");
  insert.Bind(1, object_cid).Bind(2, object_id).Bind(3, item);
  BindOptional(insert, 4, value);
  InsertNew(insert, "SCIM item " + item + " of " + ObjectName(object_cid, object_id));
}

void AddConfigurationEntry(DeskFile& desk, const std::string& group, const std::string& name,
                           const std::string& value) {
  // The subquery places the entry after the group's last one: a highest position of 3 gives 4. In
  // a new group max(position) is NULL, so coalesce makes it 0 and the first entry gets 1.
  Statement insert(desk,
                   "INSERT INTO configuration (group_name, position, name, value) "
                   "VALUES (?1, (SELECT coalesce(max(position), 0) + 1 FROM configuration "
                   "WHERE group_name = ?1), ?2, ?3)");
  insert.Bind(1, group).Bind(2, name).Bind(3, value).Run();
}

}  // namespace kestrel::db::sandbox
