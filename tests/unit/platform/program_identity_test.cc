// The program's identity from its executable path and arguments, and paths
// taken from its directory, in both separator styles.
#include "platform/program_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

TEST(IdentifyProgramTest, SplitsTheExecutablePathAtTheSeparator) {
  struct Case {
    const char* path;
    char separator;
    const char* directory;
    const char* name;
  };
  // The split falls at the last separator, so the dot in "/opt/k.d" stays with the directory. A
  // path whose only separator comes first has the directory "/", and a bare name gets ".". In the
  // backslash cases the ending .exe is dropped in either letter case, while ".hidden" is kept
  // whole.
  const Case cases[] = {
      {"/opt/kestrel/bin/Kestrelbatch", '/', "/opt/kestrel/bin", "Kestrelbatch"},
      {"/Kestrelbatch", '/', "/", "Kestrelbatch"},
      {"Kestrelbatch", '/', ".", "Kestrelbatch"},
      {"/opt/k.d/Kestrelbatch", '/', "/opt/k.d", "Kestrelbatch"},
      {"/opt/kestrel/.hidden", '/', "/opt/kestrel", ".hidden"},
      {"C:\\Program Files\\Kestrel\\Kestrelbatch.exe", '\\', "C:\\Program Files\\Kestrel",
       "Kestrelbatch"},
      {"\\\\server\\share\\Kestrelbatch.EXE", '\\', "\\\\server\\share", "Kestrelbatch"},
  };
  for (const Case& c : cases) {
    // A count of 0 with a null argv is valid: directory and name come from the path alone.
    const ProgramIdentity program = IdentifyProgram(c.path, c.separator, 0, nullptr);
    EXPECT_EQ(program.program_directory, c.directory) << c.path;
    EXPECT_EQ(program.program_name, c.name) << c.path;
    EXPECT_EQ(program.separator, c.separator);
  }
}

TEST(IdentifyProgramTest, KeepsTheArgumentsAfterTheNameAsGiven) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> arguments;
  };
  // Blanks do not split an argument, and empty ones keep their places: {"Kestrelbatch", "", ""}
  // gives two.
  const Case cases[] = {
      {{"Kestrelbatch"}, {}},
      {{"Kestrelbatch", "req42 C:\\in"}, {"req42 C:\\in"}},
      {{"Kestrelbatch", "req42", "/srv/in box"}, {"req42", "/srv/in box"}},
      {{"Kestrelbatch", "", ""}, {"", ""}},
  };
  for (const Case& c : cases) {
    // The vector holds no closing null pointer, so the count alone marks the end of argv.
    const ProgramIdentity program =
        IdentifyProgram("/bin/Kestrelbatch", '/', static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(program.arguments, c.arguments);
  }
}

TEST(PathFromProgramDirectoryTest, KeepsAbsolutePathsAndJoinsRelativeOnes) {
  struct Case {
    const char* directory;
    char separator;
    const char* path;
    const char* opened;
  };
  // The separator decides what counts as absolute. With '/', "C:\\desk.sqlite" is a relative name
  // and is joined. With '\\', a drive letter and colon or a leading slash of either kind leaves
  // the path as given, even "D:desk.sqlite"; "1:desk.sqlite" is joined, as a digit is no drive
  // letter. A directory that ends in the separator gets no second one.
  const Case cases[] = {
      {"/opt/kestrel", '/', "desk.sqlite", "/opt/kestrel/desk.sqlite"},
      {"/", '/', "desk.sqlite", "/desk.sqlite"},
      {"/opt/kestrel", '/', "/srv/desk.sqlite", "/srv/desk.sqlite"},
      {"/opt/kestrel", '/', "C:\\desk.sqlite", "/opt/kestrel/C:\\desk.sqlite"},
      {"/opt/kestrel", '/', "", ""},
      {"", '/', "desk.sqlite", "desk.sqlite"},
      {"C:\\Kestrel", '\\', "desk.sqlite", "C:\\Kestrel\\desk.sqlite"},
      {"C:\\", '\\', "desk.sqlite", "C:\\desk.sqlite"},
      {"C:\\Kestrel", '\\', "data\\desk.sqlite", "C:\\Kestrel\\data\\desk.sqlite"},
      {"C:\\Kestrel", '\\', "D:\\desks\\desk.sqlite", "D:\\desks\\desk.sqlite"},
      {"C:\\Kestrel", '\\', "d:/desks/desk.sqlite", "d:/desks/desk.sqlite"},
      {"C:\\Kestrel", '\\', "D:desk.sqlite", "D:desk.sqlite"},
      {"C:\\Kestrel", '\\', "\\\\server\\share\\desk.sqlite", "\\\\server\\share\\desk.sqlite"},
      {"C:\\Kestrel", '\\', "\\desks\\desk.sqlite", "\\desks\\desk.sqlite"},
      {"C:\\Kestrel", '\\', "/desks/desk.sqlite", "/desks/desk.sqlite"},
      {"C:\\Kestrel", '\\', "1:desk.sqlite", "C:\\Kestrel\\1:desk.sqlite"},
  };
  for (const Case& c : cases) {
    // Setting the fields directly reaches an empty directory, which IdentifyProgram would give as
    // "." for a bare name.
    ProgramIdentity program;
    program.program_directory = c.directory;
    program.separator = c.separator;
    EXPECT_EQ(PathFromProgramDirectory(program, c.path), c.opened)
        << c.directory << " + " << c.path;
  }
}

}  // namespace
}  // namespace kestrel
