/*
 * Lays out a new, empty desk. One SQL script creates the tables and seeds the starting rows, then
 * a bound statement records the layout version in desk_settings, which the script must already
 * have created. The script neither begins nor commits a transaction, so the caller's transaction
 * decides whether tables, seeds and version appear together or not at all. Tables are created
 * without IF NOT EXISTS, so a second call on the same desk fails instead of mixing two layouts.
 */
#include "db/sandbox/desk_schema.h"

#include "db/sandbox/desk_file.h"
#include "db/sandbox/sqlite_statement.h"

namespace kestrel::db::sandbox {

namespace {

// Column types are written as the production desk declares them; SQLite keeps
// them as documentation, and the procedures check the lengths themselves.
// Names, user ids and lookups compare without regard to letter case, as the
// production desk's default collation does.
constexpr char kSchema[] = R"sql(
CREATE TABLE desk_settings (
  name  TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE db_logins (
  login_name    VARCHAR(128) PRIMARY KEY COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  created_at    DATETIME NOT NULL
);
CREATE TABLE desk_users (
  user_id       VARCHAR(100) PRIMARY KEY COLLATE NOCASE,
  full_name     VARCHAR(100) NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,
  created_at    DATETIME NOT NULL
);
CREATE TABLE sessions (
  handle     INTEGER PRIMARY KEY AUTOINCREMENT,
  object_cid VARCHAR(4) NOT NULL,
  object_id  INT NOT NULL,
  user_id    VARCHAR(100),
  opened_at  DATETIME NOT NULL,
  closed_at  DATETIME
);
CREATE TABLE tickets (
  ticket_no      INTEGER PRIMARY KEY AUTOINCREMENT,
  problem_id     VARCHAR(20) UNIQUE COLLATE NOCASE,
  object_cid     VARCHAR(4) NOT NULL,
  object_id      INT NOT NULL,
  session_handle INT,
  user_id        VARCHAR(50) NOT NULL,
  system         VARCHAR(50) NOT NULL,
  component      VARCHAR(50) NOT NULL,
  item           VARCHAR(50) NOT NULL,
  module         VARCHAR(50) NOT NULL,
  severity       SMALLINT NOT NULL,
  problem_code   VARCHAR(20) NOT NULL,
  description    NVARCHAR(255) NOT NULL,
  problem_type   VARCHAR(30) NOT NULL,
  status         VARCHAR(10) NOT NULL DEFAULT 'Open',
  solution       VARCHAR(100),
  date_entered   DATETIME NOT NULL,
  date_updated   DATETIME,
  date_closed    DATETIME
);
CREATE TABLE enumerations (
  enumeration VARCHAR(50) NOT NULL COLLATE NOCASE,
  value       VARCHAR(50) NOT NULL,
  description VARCHAR(100) NOT NULL DEFAULT '',
  sort_order  INT NOT NULL DEFAULT 0,
  PRIMARY KEY (enumeration, value)
);
CREATE TABLE not_supported_values (
  enumeration VARCHAR(50) NOT NULL COLLATE NOCASE,
  value       VARCHAR(50) NOT NULL,
  reason      VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (enumeration, value)
);
CREATE TABLE customers (
  customer_id VARCHAR(255) PRIMARY KEY,
  name        VARCHAR(100) NOT NULL
);
CREATE TABLE objects (
  object_cid  VARCHAR(4) NOT NULL COLLATE NOCASE,
  object_id   INT NOT NULL,
  name        VARCHAR(100) NOT NULL,
  customer_id VARCHAR(255) REFERENCES customers (customer_id),
  object_path VARCHAR(255),
  PRIMARY KEY (object_cid, object_id)
);
CREATE TABLE configuration (
  group_name  VARCHAR(255) NOT NULL COLLATE NOCASE,
  position    INT NOT NULL,
  name        VARCHAR(100),
  value       VARCHAR(255),
  description VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (group_name, position)
);
CREATE TABLE scim_items (
  object_cid VARCHAR(4) NOT NULL COLLATE NOCASE,
  object_id  INT NOT NULL,
  item       VARCHAR(50) NOT NULL COLLATE NOCASE,
  value      VARCHAR(50),
  PRIMARY KEY (object_cid, object_id, item)
);
INSERT INTO desk_settings (name, value) VALUES ('application_server_down', '0');
-- Session handles start above 1000: 0 and 1 never name a live session.
INSERT INTO sqlite_sequence (name, seq) VALUES ('sessions', 1000);
)sql";

}  // namespace

void CreateDeskSchema(DeskFile& desk) {
  // The order inside the script matters: SQLite makes sqlite_sequence itself when the first
  // AUTOINCREMENT table is created, so its row can be inserted only after sessions exists. With
  // seq at 1000 the first session gets handle 1001; tickets has no such row and starts at 1. A
  // ticket's problem_id may stay NULL, since UNIQUE lets several NULLs stand side by side, while
  // two ids differing only in ASCII letter case collide.
  desk.Run(kSchema);
  // The version is bound, not written into the script, so the header's constant stays its one
  // source. As name is the primary key, a desk can hold only one schema_version row.
  Statement version(desk, "INSERT INTO desk_settings (name, value) VALUES ('schema_version', ?1)");
  version.Bind(1, std::string_view(kDeskSchemaVersion)).Run();
}

}  // namespace kestrel::db::sandbox
