// The Windows half of the platform against the real system (under Wine in
// CI): files in a private temporary folder, error numbers, the registry, the
// program's identity.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/scoped_temp_dir.h"
#include "platform/system_platform.h"
#include "platform/text_encoding.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_registry.h"
#include "support/failure_number.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::NumberOfFailure;

TEST(Win32ErrorTest, MapsCausesToTheirRunTimeErrorNumbers) {
  const std::pair<DWORD, int32_t> cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_BAD_NETPATH, kPathNotFound},
      {ERROR_ACCESS_DENIED, kPermissionDenied},
      {ERROR_SHARING_VIOLATION, kPermissionDenied},
      {ERROR_LOCK_VIOLATION, kPermissionDenied},
      {ERROR_DISK_FULL, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
      {ERROR_WRITE_FAULT, kDeviceIoError},
      {ERROR_NOT_READY, kDiskNotReady},
      {ERROR_DEV_NOT_EXIST, kDeviceUnavailable},
      {ERROR_INVALID_NAME, kBadFileNameOrNumber},
      {ERROR_FILENAME_EXCED_RANGE, kBadFileNameOrNumber},
      {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
      {ERROR_WRITE_PROTECT, kPathFileAccessError},
      {ERROR_INVALID_FUNCTION, kPathFileAccessError},
  };
  for (const auto& [code, number] : cases) EXPECT_EQ(RunErrorNumberForWin32(code), number) << code;
  const RunError error = Win32Error(ERROR_DISK_FULL, "C:\\x.out");
  EXPECT_EQ(error.number(), kDiskFull);
  EXPECT_EQ(error.description(), "Disk full");
  // The operator's context: the path and the system's words, on one line.
  EXPECT_EQ(error.context().rfind("C:\\x.out: ", 0), 0u) << error.context();
  EXPECT_GT(error.context().size(), std::string("C:\\x.out: ").size());
  EXPECT_EQ(error.context().find_first_of("\r\n"), std::string::npos);
}

// The manifest every program of the build carries makes its narrow text UTF-8,
// and the start-up reports it so.
TEST(Win32TextTest, TheProcessCodePageIsUtf8) {
  EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
  const TextEncoding encoding = UseUtf8CharacterType();
  EXPECT_EQ(encoding.codeset, "UTF-8");
  EXPECT_EQ(encoding.locale.rfind("ANSI code page 65001", 0), 0u) << encoding.locale;
  EXPECT_EQ(encoding.replaced, "");
}

TEST(Win32TextTest, ConvertsBetweenUtf8AndUtf16) {
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x98\x80";  // "Grüße € 😀"
  const std::wstring wide = WideFromUtf8(text);
  EXPECT_EQ(wide, L"Gr\u00FC\u00DFe \u20AC \U0001F600");
  EXPECT_EQ(Utf8FromWide(wide), text);
  EXPECT_EQ(WideFromUtf8(""), L"");
  EXPECT_EQ(WideFromUtf8("a\xFF"
                         "b"),
            L"a\uFFFDb");
}

// What the Windows file system does beyond the contract that every file
// system keeps (file_system_contract_test.cc), in a private temporary folder.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  // The path of `name` in the folder, in UTF-8 as the run hands paths over.
  std::string Utf8Path(const std::string& name) const {
    const std::u8string folder = dir_.u8string();
    return std::string(folder.begin(), folder.end()) + "\\" + name;
  }
  static std::string ReadAll(SequentialFile& file) {
    std::string text;
    char buffer[7];
    for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }
  size_t EntryCount() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  void WriteWhole(const std::string& path, std::string_view bytes) {
    auto staged = files_.CreateStaged(path);
    staged->Append(bytes);
    staged->Commit();
  }

  testing::ScopedTempDir scoped_{"kestrel-files-"};
  const fs::path dir_ = scoped_.path();
  WindowsFileSystem files_;
};

// Before a run stages its response, the staged files of ended runs are
// removed; one that a running process holds stays, and the new one gets a
// name of its own beside it.
TEST_F(WindowsFileSystemTest, StagingRemovesWhatEndedRunsLeft) {
  WriteWhole(Utf8Path(".kb.4294967290.0.tmp"), "left by a run that ended");
  auto held = files_.CreateStaged(Utf8Path("held.out"));
  held->Append("still being written");
  WriteWhole(Utf8Path("req42.out"), "done\r\n");
  EXPECT_FALSE(fs::exists(dir_ / ".kb.4294967290.0.tmp"));
  EXPECT_TRUE(fs::exists(dir_ / "req42.out"));
  EXPECT_EQ(EntryCount(), 2u);  // the response and the held staged file
  held->Commit();
  EXPECT_TRUE(fs::exists(dir_ / "held.out"));
  EXPECT_EQ(EntryCount(), 2u);
}

// The sweep takes only the names staging makes: a caller's own ".kb.*.tmp"
// files, and a folder of a staged file's name, stay.
TEST_F(WindowsFileSystemTest, StagingLeavesOtherNamesAlone) {
  const std::string kept[] = {".kb.notes.tmp", ".kb.0.0.tmp", ".kb.x.1.tmp", ".kb.4294967290.tmp"};
  for (const std::string& name : kept) {
    FileHandle(::CreateFileW(WideFromUtf8(Utf8Path(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  fs::create_directory(dir_ / ".kb.4294967290.1.tmp");
  WriteWhole(Utf8Path("req42.out"), "done\r\n");
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir_ / ".kb.4294967290.1.tmp"));
  EXPECT_EQ(EntryCount(), std::size(kept) + 2);
}

TEST_F(WindowsFileSystemTest, NamesAreUtf8) {
  const std::string name =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC.in";
  WriteWhole(Utf8Path(name), "text");
  EXPECT_TRUE(fs::exists(dir_ / fs::path(std::u8string(name.begin(), name.end()))));
  auto read = files_.OpenForReading(Utf8Path(name));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ReadAll(*read), "text");
}

// Another process's lock on the log: held past what the patience has left,
// the line and every later one through the same patience are written
// without it; released during the wait, the line goes in under the lock.
TEST_F(WindowsFileSystemTest, HeldLockIsWaitedForOnceThenWrittenWithout) {
  const std::string log = Utf8Path("Kestrelbatch.log");
  LockPatience first(std::chrono::milliseconds(100));
  files_.Append(log, "one\r\n", first);
  auto holder = std::make_unique<FileHandle>(
      ::CreateFileW(WideFromUtf8(log).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder->valid());
  OVERLAPPED whole_file{};
  ASSERT_TRUE(::LockFileEx(holder->get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                           MAXDWORD, MAXDWORD, &whole_file));
  EXPECT_EQ(NumberOfFailure([&] { files_.Append(log, "two\r\n", first); }), 0);
  EXPECT_TRUE(first.given_up());
  EXPECT_EQ(NumberOfFailure([&] { files_.Append(log, "three\r\n", first); }), 0);

  LockPatience second(std::chrono::seconds(60));
  std::thread release([&holder] {
    ::Sleep(200);
    holder.reset();  // closing the handle releases its lock
  });
  EXPECT_EQ(NumberOfFailure([&] { files_.Append(log, "four\r\n", second); }), 0);
  release.join();
  EXPECT_FALSE(second.given_up());
  auto read = files_.OpenForReading(log);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ReadAll(*read), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST_F(WindowsFileSystemTest, ADeviceIsNotOpenedForReading) {
  EXPECT_EQ(files_.OpenForReading("NUL"), nullptr);
}

// A device or a directory at the path is not a file to append to: a
// path/file access error, as on POSIX, and the question says so too.
TEST_F(WindowsFileSystemTest, AppendToADeviceOrDirectoryIsAPathAccessError) {
  fs::create_directory(dir_ / "dir.log");
  std::vector<std::string> paths = {"NUL", Utf8Path("dir.log")};
  const std::string full_device = "Z:\\dev\\full";  // Wine's view of the host's /dev/full
  // Wine gives a device no attributes, so only opening it tells it is there.
  if (FileHandle(::CreateFileW(WideFromUtf8(full_device).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr))
          .valid()) {
    paths.push_back(full_device);
  }
  for (const std::string& path : paths) {
    LockPatience patience;
    EXPECT_EQ(NumberOfFailure([&] { files_.Append(path, "line\r\n", patience); }),
              kPathFileAccessError)
        << path;
    const std::optional<AppendFault> fault = files_.InspectAppend(path);
    EXPECT_EQ(fault ? fault->error.number() : 0, kPathFileAccessError) << path;
  }
}

TEST(WindowsRegistryTest, ReadsTheMachineKeyWithAnsiSizes) {
  WindowsRegistry registry;
  RegistryKey key = 0;
  ASSERT_EQ(registry.OpenKeyEx(kHkeyLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                               0, kKeyRead, &key),
            kErrorSuccess);
  uint32_t type = 0;
  uint32_t size = 0;
  ASSERT_EQ(registry.QueryValueEx(key, "CurrentVersion", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  std::string data(size, '\x7f');
  uint32_t small = 1;
  EXPECT_EQ(registry.QueryValueEx(key, "CurrentVersion", nullptr,
                                  reinterpret_cast<uint8_t*>(data.data()), &small),
            kErrorMoreData);
  ASSERT_EQ(registry.QueryValueEx(key, "CurrentVersion", nullptr,
                                  reinterpret_cast<uint8_t*>(data.data()), &size),
            kErrorSuccess);
  EXPECT_EQ(data.back(), '\0');  // the size counts the terminating NUL
  EXPECT_EQ(registry.QueryValueEx(key, "NoSuchValue", nullptr, nullptr, &size), kErrorFileNotFound);
  EXPECT_EQ(registry.CloseKey(key), kErrorSuccess);
  EXPECT_EQ(registry.CloseKey(key), kErrorInvalidHandle);
  EXPECT_EQ(registry.OpenKeyEx(kHkeyLocalMachine, "Software\\No Such Vendor", 0, kKeyRead, &key),
            kErrorFileNotFound);
}

TEST(SystemPlatformTest, NamesTheProgramWithWindowsSeparators) {
  const char* argv[] = {"kestrel_unit_tests", "req42", "C:\\requests"};
  const SystemPlatform platform = OpenSystemPlatform(3, argv);
  EXPECT_EQ(platform.program.program_name, "kestrel_unit_tests");
  EXPECT_EQ(platform.program.separator, '\\');
  EXPECT_EQ(platform.program.arguments, (std::vector<std::string>{"req42", "C:\\requests"}));
  ASSERT_GE(platform.program.program_directory.size(), 2u);
  EXPECT_EQ(platform.program.program_directory[1], ':');
  EXPECT_NE(platform.program.program_directory.back(), '\\');
  EXPECT_GE(platform.clock->Now().year, 2024);
}

}  // namespace
}  // namespace kestrel
