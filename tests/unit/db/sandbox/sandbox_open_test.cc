// Opening a sandbox desk: path resolution, the database login, a missing desk.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include "db/sandbox/sandbox_desk_fixture.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox::testing {
namespace {

using SandboxOpenTest = SandboxDeskTest;

// Pure path logic: no desk is opened here, so the made-up folders need not exist. SandboxDeskOf
// takes the desk part out of the server name, and PathFromProgramDirectory joins it to the program
// folder unless it is already absolute.
TEST(DeskPathTest, ResolvesRelativePathsFromTheProgramFolder) {
  struct Case {
    const char* server;
    const char* program_directory;
    char separator;
    const char* path;
  };
  // The separator also selects which paths count as absolute. With '/' the text
  // "C:\\desks\\desk.sqlite" is an ordinary relative name and lands behind /opt/kestrel/, while
  // with '\\' a drive letter or a leading double backslash stands on its own. A folder that
  // already ends in its separator gets no second one, and an empty desk stays empty instead of
  // turning into the folder itself.
  const Case cases[] = {
      {"sandbox:desk.sqlite", "/opt/kestrel", '/', "/opt/kestrel/desk.sqlite"},
      {"sandbox:desk.sqlite", "/opt/kestrel/", '/', "/opt/kestrel/desk.sqlite"},
      {"sandbox:data/desk.sqlite", "/opt/kestrel", '/', "/opt/kestrel/data/desk.sqlite"},
      {"sandbox:/var/lib/desk.sqlite", "/opt/kestrel", '/', "/var/lib/desk.sqlite"},
      {"sandbox:C:\\desks\\desk.sqlite", "/opt/kestrel", '/',
       "/opt/kestrel/C:\\desks\\desk.sqlite"},
      {"sandbox:desk.sqlite", "C:\\Kestrel", '\\', "C:\\Kestrel\\desk.sqlite"},
      {"sandbox:D:\\desks\\desk.sqlite", "C:\\Kestrel", '\\', "D:\\desks\\desk.sqlite"},
      {"sandbox:\\\\server\\share\\desk.sqlite", "C:\\Kestrel", '\\',
       "\\\\server\\share\\desk.sqlite"},
      {"sandbox:", "/opt/kestrel", '/', ""},
  };
  for (const Case& c : cases) {
    ProgramIdentity program;
    program.program_directory = c.program_directory;
    program.separator = c.separator;
    const std::optional<std::string_view> desk = SandboxDeskOf(c.server);
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(desk.has_value()) << c.server;
    EXPECT_EQ(PathFromProgramDirectory(program, *desk), c.path) << c.server;
  }
  // The prefix must match exactly, so a capital S or a leading blank makes it an ordinary server
  // name. "sandbox:" with nothing behind it, the last case above, still counts as a sandbox
  // server.
  for (const char* server : {"127.0.0.1,1433", "Sandbox:desk.sqlite", " sandbox:desk.sqlite", ""}) {
    EXPECT_FALSE(SandboxDeskOf(server).has_value()) << server;
  }
}

TEST_F(SandboxOpenTest, OpensWithTheDeskLoginByRelativeOrAbsolutePath) {
  for (const std::string& server : {std::string("sandbox:desk.sqlite"), "sandbox:" + DeskPath()}) {
    auto db = NewConnection();
    db->Open(LoginString(kLogin, kLoginPassword, server));
    EXPECT_TRUE(db->IsOpen());
    EXPECT_TRUE(db->Errors().empty());
  }
  auto db = NewConnection();
  db->Open(LoginString("KESTREL", kLoginPassword));  // login names ignore letter case
  EXPECT_TRUE(db->IsOpen());
}

// The expected text is built from the user name alone, so an unknown login and a wrong password
// are refused in the same words. An empty user name is refused that way too, with nothing between
// the quotes.
TEST_F(SandboxOpenTest, WrongLoginFailsAsSqlServerRefusesIt) {
  struct Case {
    const char* uid;
    const char* password;
  };
  const Case cases[] = {{"kestrel", "wrong"},
                        {"kestrel", ""},
                        {"nobody", kLoginPassword},
                        {"", ""},
                        {"kestrel", "login-secreT"}};
  for (const Case& c : cases) {
    auto db = NewConnection();
    try {
      db->Open(LoginString(c.uid, c.password));
      // Not fatal, so the checks after the catch and the remaining cases still run.
      ADD_FAILURE() << "opened with " << c.uid;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), kHresultLoginFailed);
      EXPECT_EQ(e.description(), "Login failed for user '" + std::string(c.uid) + "'.");
    }
    EXPECT_FALSE(db->IsOpen());
    // A refused login leaves two entries, the refusal itself and then a general connection failure
    // with state 08001. The thrown RunError carries the number and text of the first one, so the
    // order matters to whoever reads the list.
    ASSERT_EQ(db->Errors().size(), 2u);
    EXPECT_EQ(db->Errors()[0],
              (DbError{kHresultLoginFailed, "Login failed for user '" + std::string(c.uid) + "'.",
                       "[Kestrel Sandbox][SQL Server]", "42000", 18456}));
    EXPECT_EQ(db->Errors()[1].sql_state, "08001");
    EXPECT_EQ(db->Errors()[1].number, kHresultFail);
  }
}

// The login is a valid one, which leaves the path as the only cause of the failure.
TEST_F(SandboxOpenTest, MissingDeskFailsAndIsNeverCreated) {
  auto db = NewConnection();
  EXPECT_THROW(db->Open(LoginString(kLogin, kLoginPassword, "sandbox:absent.sqlite")), RunError);
  // The order is fixed: the database that cannot be opened (4060), the login that fails with it
  // (18456), then the connection failure (08001).
  ASSERT_EQ(db->Errors().size(), 3u);
  const DbError& first = db->Errors()[0];
  EXPECT_EQ(first.number, kHresultServerError);
  EXPECT_EQ(first.native_error, 4060);
  EXPECT_EQ(first.sql_state, "42000");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with". The rest of the text depends on the temporary folder, hence the separate search
  // for the file name.
  EXPECT_EQ(first.description.rfind("Cannot open database \"", 0), 0u) << first.description;
  EXPECT_NE(first.description.find("absent.sqlite"), std::string::npos);
  EXPECT_EQ(db->Errors()[1].native_error, 18456);
  EXPECT_EQ(db->Errors()[2].sql_state, "08001");
  // SQLite creates a missing file by default when it opens one, so a mistyped path would silently
  // become an empty desk if the open did not rule that out.
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(ProgramDirectory()) / "absent.sqlite"));
}

TEST_F(SandboxOpenTest, FileThatIsNoDeskIsRefusedUntouched) {
  // Binary mode keeps the line end a single byte on Windows too, and the inner braces close the
  // stream so that the bytes are on disk before the open.
  const auto path = std::filesystem::path(ProgramDirectory()) / "notes.txt";
  { std::ofstream(path, std::ios::binary) << "not a desk\n"; }
  auto db = NewConnection();
  EXPECT_THROW(db->Open(LoginString(kLogin, kLoginPassword, "sandbox:notes.txt")), RunError);
  ASSERT_FALSE(db->Errors().empty());
  EXPECT_EQ(db->Errors()[0].native_error, 4060);
  // Ten characters and the line end make 11 bytes; any other size means that the refused open
  // wrote to a file that is not a desk.
  EXPECT_EQ(std::filesystem::file_size(path), 11u);
}

// The message an administrator reads when a path is not a usable desk.
TEST_F(SandboxOpenTest, OpeningWhatIsNoDeskSaysSoInPlainWords) {
  // Each file is prepared in a block of its own, so the stream or desk is closed before
  // OpenExisting reads it.
  const std::filesystem::path dir(ProgramDirectory());
  { std::ofstream(dir / "notes.txt") << "not a desk\n"; }
  {
    // A sound SQLite database without desk_settings is treated like the text file: it is not a
    // desk at all. Only a desk whose settings can be read gets the message about its version.
    auto other = DeskFile::CreateNew((dir / "other.sqlite").string());
    other->Run("DROP TABLE desk_settings");
  }
  {
    auto older = DeskFile::CreateNew((dir / "older.sqlite").string());
    older->Run("UPDATE desk_settings SET value = '0' WHERE name = 'schema_version'");
  }
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"absent.sqlite", "no sandbox desk at " + (dir / "absent.sqlite").string()},
      {"notes.txt", "not a sandbox desk: " + (dir / "notes.txt").string()},
      {"other.sqlite", "not a sandbox desk: " + (dir / "other.sqlite").string()},
      {"older.sqlite", "a sandbox desk of another version (0): " + (dir / "older.sqlite").string()},
  };
  for (const Case& c : cases) {
    try {
      DeskFile::OpenExisting((dir / c.file).string());
      ADD_FAILURE() << "opened " << c.file;
    } catch (const DeskFileError& e) {
      // The message is compared whole, and against a std::string, so the characters are compared
      // and not the pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.sqlite"));
}

// The folder's entries: what a failed creation must leave as it was.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives entries in no specified order; sorting makes two listings of an
  // unchanged folder equal.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SandboxOpenTest, AFailedCreationLeavesNothingAndSaysWhy) {
  const std::filesystem::path dir(ProgramDirectory());
  // Stands in for a disk that fills up while CreateNew runs the caller's fill step, which cannot
  // be provoked reliably otherwise.
  const auto fail_to_fill = [](DeskFile&) {
    throw DeskFileError(13, "database or disk is full", DeskTrouble::kFull);
  };
  struct Case {
    const char* what;
    std::string path;
    std::function<void(DeskFile&)> fill;
    std::string message;  // a part of the failure's text
  };
  // An empty fill means that creation itself must fail. Off Windows, 300 letters exceed the usual
  // limit of 255 bytes per name, while 254 letters fit but grow to 258 with "-wal" or "-shm"
  // appended.
  std::vector<Case> cases = {
      {"a folder that is not there",
       (dir / "absent" / "desk.sqlite").string(),
       {},
       "cannot create the desk " + (dir / "absent" / "desk.sqlite").string()},
      {"filling fails half-way", (dir / "half.sqlite").string(), fail_to_fill,
       "database or disk is full"},
  };
#ifndef _WIN32
  // Windows limits the whole path rather than each name, in its own words.
  cases.push_back({"a name longer than the system allows",
                   (dir / std::string(300, 'n')).string(),
                   {},
                   "File name too long"});
  // The desk itself fits, its -wal and -shm names do not.
  cases.push_back({"no room for the companions' names",
                   (dir / std::string(254, 'c')).string(),
                   {},
                   "the path is too long"});
#endif
  // Taken once before the loop, so something left by one case also shows up in the cases after it.
  const std::vector<std::string> before = Entries(dir);
  for (const Case& c : cases) {
    try {
      DeskFile::CreateNew(c.path, c.fill);
      ADD_FAILURE() << c.what << ": created";
    } catch (const DeskFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
      // None of these paths exists beforehand, so blaming an existing file would hide the real
      // cause.
      EXPECT_EQ(std::string(e.what()).find("already exists"), std::string::npos) << c.what;
    }
    EXPECT_EQ(Entries(dir), before) << c.what;
  }
  // Once the cause is gone, the same path is made.
  auto desk = DeskFile::CreateNew((dir / "half.sqlite").string());
  // This is the path whose filling failed above. A remnant there would make CreateNew refuse, as
  // it refuses any existing desk.
  EXPECT_NE(desk, nullptr);
}

// The exception alone would not show that the old file survived; the login afterwards reads it
// again.
TEST_F(SandboxOpenTest, CreatingOverAnExistingDeskIsRefused) {
  EXPECT_THROW(DeskFile::CreateNew(DeskPath()), DeskFileError);
  auto db = NewConnection();
  db->Open(LoginString());  // the desk is intact
  EXPECT_TRUE(db->IsOpen());
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
