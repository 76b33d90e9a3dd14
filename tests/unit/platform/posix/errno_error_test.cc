// Which run-time error a failed file operation becomes, and what it tells an
// operator beyond that.
#include "platform/posix/errno_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace kestrel {
namespace {

TEST(ErrnoErrorTest, MapsEachErrnoToItsRunTimeError) {
  // An existing parent directory, so ENOENT reads as a missing file.
  const std::string in_existing =
      (std::filesystem::temp_directory_path() / "kestrel-none.in").string();
  // The parent directory is missing here too, so the same ENOENT that gives 53 for in_existing
  // gives 76 for this path.
  const std::string in_missing = "/kestrel-no-such-directory/request.in";
  struct Case {
    int err;
    // A reference, so the two strings above must outlive the table; each row refers to one of
    // them.
    const std::string& path;
    int32_t number;
    const char* description;
  };
  // ENOENT is the one errno tried with both paths, since its number depends on whether the parent
  // exists. ENOTDIR gives 76 even with the parent in place.
  const Case cases[] = {
      {ENOENT, in_existing, 53, "File not found"},
      {ENOENT, in_missing, 76, "Path not found"},
      {ENOTDIR, in_existing, 76, "Path not found"},
      {EACCES, in_existing, 70, "Permission denied"},
      {EPERM, in_existing, 70, "Permission denied"},
      {EWOULDBLOCK, in_existing, 70, "Permission denied"},
      {ENOSPC, in_existing, 61, "Disk full"},
      {EDQUOT, in_existing, 61, "Disk full"},
      {EFBIG, in_existing, 61, "Disk full"},
      {EROFS, in_existing, 75, "Path/File access error"},
      {EISDIR, in_existing, 75, "Path/File access error"},
      {EMFILE, in_existing, 67, "Too many files"},
      {ENFILE, in_existing, 67, "Too many files"},
      {EIO, in_existing, 57, "Device I/O error"},
      {ENAMETOOLONG, in_existing, 52, "Bad file name or number"},
      {ENOMEM, in_existing, 7, "Out of memory"},
      {ENXIO, in_existing, 68, "Device unavailable"},
      {ENODEV, in_existing, 68, "Device unavailable"},
      {EBADF, in_existing, 75, "Path/File access error"},  // anything else
  };
  for (const Case& c : cases) {
    const RunError error = ErrnoError(c.err, c.path);
    EXPECT_EQ(error.number(), c.number) << c.err << " " << c.path;
    EXPECT_EQ(error.description(), c.description) << c.err << " " << c.path;
  }
}

TEST(ErrnoErrorTest, ContextNamesThePathAndTheSystemsWords) {
  // The context is the path, a colon and the system's message for the errno. For EACCES that
  // message equals the description, so ENOSPC is the case that tells them apart: "No space left on
  // device" against "Disk full".
  EXPECT_EQ(ErrnoError(EACCES, "/srv/in/a.out").context(), "/srv/in/a.out: Permission denied");
  EXPECT_EQ(ErrnoError(ENOSPC, "/srv/in/a.out").context(),
            "/srv/in/a.out: No space left on device");
  // The description callers match on stays the standard one.
  EXPECT_EQ(ErrnoError(ENOSPC, "/srv/in/a.out").description(), "Disk full");
  // An error built from a number alone has no path or errno to report, so its context is empty.
  EXPECT_EQ(RunError(kDiskFull).context(), "");
}

}  // namespace
}  // namespace kestrel
