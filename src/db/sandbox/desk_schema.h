#pragma once

namespace kestrel::db::sandbox {

class DeskFile;

// The layout version a desk file records in desk_settings; a file with any
// other version (or none) is not opened.
inline constexpr char kDeskSchemaVersion[] = "1";

// Creates every table of an empty desk, with its settings (server up) and its
// session handles starting above 1000. Runs inside the caller's transaction.
void CreateDeskSchema(DeskFile& desk);

}  // namespace kestrel::db::sandbox
