// What every FileSystem promises its callers, run against the platform's real
// file system in a private temporary directory and against the in-memory
// fake that the routines' tests use, so the fake answers as the disk does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/scoped_temp_dir.h"
#include "files/response_lines.h"
#include "platform/run_error.h"
#include "support/failure_number.h"
#include "support/in_memory_file_system.h"
#ifdef _WIN32
#include "platform/windows/windows_file_system.h"
#else
#include "platform/posix/posix_file_system.h"
#endif

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::NumberOfStandardFailure;
using ::testing::SizeIs;

// A file system under test with one directory of its own, and the means to
// arrange and inspect that directory without going through the file system.
class FileSystemSubject {
 public:
  virtual ~FileSystemSubject() = default;
  virtual FileSystem& files() = 0;
  // The path of `name` (which may hold a '/') in the directory.
  virtual std::string Path(std::string_view name) const = 0;
  virtual void MakeFile(std::string_view name, std::string_view bytes) = 0;
  virtual void MakeDirectory(std::string_view name) = 0;
  // The bytes of the file `name`, or nothing when there is none.
  virtual std::optional<std::string> Content(std::string_view name) const = 0;
  // The names of everything in the directory.
  virtual std::set<std::string> Names() const = 0;
  // Removes the file `name`, as another process would.
  virtual void Remove(std::string_view name) = 0;
};

#ifdef _WIN32
using PlatformFileSystem = WindowsFileSystem;
#else
using PlatformFileSystem = PosixFileSystem;
#endif

class RealFileSystem : public FileSystemSubject {
 public:
  FileSystem& files() override { return files_; }
  std::string Path(std::string_view name) const override { return dir_.File(name); }
  void MakeFile(std::string_view name, std::string_view bytes) override {
    std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
  }
  void MakeDirectory(std::string_view name) override {
    std::filesystem::create_directory(dir_.path() / name);
  }
  std::optional<std::string> Content(std::string_view name) const override {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Names() const override {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  void Remove(std::string_view name) override { std::filesystem::remove(dir_.path() / name); }

 private:
  testing::ScopedTempDir dir_{"kestrel-files-"};
  PlatformFileSystem files_;
};

class FakeFileSystem : public FileSystemSubject {
 public:
  FakeFileSystem() { fake_.directories.insert(kRoot); }
  FileSystem& files() override { return fake_; }
  std::string Path(std::string_view name) const override { return kRoot + std::string(name); }
  void MakeFile(std::string_view name, std::string_view bytes) override {
    fake_.files[Path(name)] = bytes;
  }
  void MakeDirectory(std::string_view name) override {
    fake_.non_regular.insert(Path(name));
    fake_.directories.insert(Path(name) + "/");
  }
  std::optional<std::string> Content(std::string_view name) const override {
    const auto it = fake_.files.find(Path(name));
    if (it == fake_.files.end()) return std::nullopt;
    return it->second;
  }
  std::set<std::string> Names() const override {
    std::set<std::string> names;
    const auto add_child = [&](const std::string& path) {
      if (path.rfind(kRoot, 0) == 0 && path.find('/', kRoot.size()) == std::string::npos) {
        names.insert(path.substr(kRoot.size()));
      }
    };
    for (const auto& [path, bytes] : fake_.files) add_child(path);
    for (const std::string& path : fake_.non_regular) add_child(path);
    return names;
  }
  void Remove(std::string_view name) override { fake_.files.erase(Path(name)); }

 private:
  inline static const std::string kRoot = "/contract/";
  testing::InMemoryFileSystem fake_;
};

struct SubjectKind {
  const char* name;
  std::function<std::unique_ptr<FileSystemSubject>()> make;
};

class FileSystemContractTest : public ::testing::TestWithParam<SubjectKind> {
 protected:
  static std::string ReadAll(SequentialFile& file, size_t piece) {
    std::string bytes;
    std::string buffer(piece, '\0');
    for (size_t n; (n = file.Read(buffer.data(), piece)) > 0;) bytes.append(buffer, 0, n);
    return bytes;
  }

  std::unique_ptr<FileSystemSubject> subject_ = GetParam().make();
  FileSystem& files_ = subject_->files();
  LockPatience patience_;
};

// Bytes as they are: NULs, CR LF, bytes above 127, more than a read takes.
std::string AnyBytes(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>((i * 7 + i / 251) % 256);
  return bytes + "\r\n";
}

TEST_P(FileSystemContractTest, ReadsAWholeFileInPiecesThenTheEnd) {
  const std::string bytes = AnyBytes(100000);
  subject_->MakeFile("r.in", bytes);
  subject_->MakeFile("empty.in", "");
  for (const size_t piece : {size_t{7}, size_t{4096}, size_t{1 << 20}}) {
    std::unique_ptr<SequentialFile> file = files_.OpenForReading(subject_->Path("r.in"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), bytes.size());
    EXPECT_EQ(ReadAll(*file, piece), bytes) << piece;
    char more[8];
    EXPECT_EQ(file->Read(more, sizeof more), 0u);  // and stays at the end
  }
  std::unique_ptr<SequentialFile> empty = files_.OpenForReading(subject_->Path("empty.in"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Size(), 0u);
  char buffer[8];
  EXPECT_EQ(empty->Read(buffer, sizeof buffer), 0u);
}

TEST_P(FileSystemContractTest, SizeIsTheSizeWhenOpened) {
  subject_->MakeFile("Kestrelbatch.log", "one\r\n");
  std::unique_ptr<SequentialFile> file = files_.OpenForReading(subject_->Path("Kestrelbatch.log"));
  ASSERT_NE(file, nullptr);
  files_.Append(subject_->Path("Kestrelbatch.log"), "two\r\n", patience_);
  EXPECT_EQ(file->Size(), 5u);
}

// Only a regular file is opened; what is not one, or is not there, reads as
// no file at all. Exists tells whether anything is there.
TEST_P(FileSystemContractTest, OnlyARegularFileIsOpenedForReading) {
  subject_->MakeFile("r.in", "A|1|1|a\r\n");
  subject_->MakeDirectory("dir.in");
  struct Case {
    const char* name;
    bool exists;
    bool opened;
  };
  for (const Case c : {Case{"r.in", true, true}, Case{"dir.in", true, false},
                       Case{"missing.in", false, false}, Case{"missing/r.in", false, false}}) {
    EXPECT_EQ(files_.Exists(subject_->Path(c.name)), c.exists) << c.name;
    EXPECT_EQ(files_.OpenForReading(subject_->Path(c.name)) != nullptr, c.opened) << c.name;
  }
}

TEST_P(FileSystemContractTest, DeleteRemovesAFileAndNamesWhatIsMissing) {
  subject_->MakeFile("r.out", "old");
  files_.Delete(subject_->Path("r.out"));
  EXPECT_FALSE(files_.Exists(subject_->Path("r.out")));
  EXPECT_THAT(subject_->Names(), IsEmpty());
  EXPECT_EQ(NumberOfStandardFailure([&] { files_.Delete(subject_->Path("r.out")); }),
            kFileNotFound);
  EXPECT_EQ(NumberOfStandardFailure([&] { files_.Delete(subject_->Path("missing/r.out")); }),
            kPathNotFound);
}

TEST_P(FileSystemContractTest, AppendCreatesTheFileThenAddsToItsEnd) {
  const std::string log = subject_->Path("Kestrelbatch.log");
  files_.Append(log, "one\r\n", patience_);
  files_.Append(log, std::string("t\0o\r\n", 5), patience_);
  EXPECT_EQ(subject_->Content("Kestrelbatch.log"), std::string("one\r\nt\0o\r\n", 10));
  EXPECT_THAT(subject_->Names(), ElementsAre("Kestrelbatch.log"));
}

// An append that cannot be made fails and creates nothing; a directory at
// the path is a path/file access error, as any other thing that is not a
// regular file.
TEST_P(FileSystemContractTest, AppendWhereNoFileCanBeFails) {
  subject_->MakeDirectory("dir.log");
  EXPECT_EQ(NumberOfStandardFailure(
                [&] { files_.Append(subject_->Path("missing/x.log"), "x", patience_); }),
            kPathNotFound);
  EXPECT_EQ(
      NumberOfStandardFailure([&] { files_.Append(subject_->Path("dir.log"), "x", patience_); }),
      kPathFileAccessError);
  EXPECT_THAT(subject_->Names(), ElementsAre("dir.log"));
}

// The question asked before appending gives the answer the append would,
// and creates nothing.
TEST_P(FileSystemContractTest, InspectAppendTellsWhatAnAppendWouldMeet) {
  subject_->MakeDirectory("dir.log");
  subject_->MakeFile("old.log", "kept\r\n");
  const struct {
    const char* name;
    int32_t number;  // 0: an append could be made
  } cases[] = {
      {"old.log", 0},
      {"new.log", 0},
      {"dir.log", kPathFileAccessError},
      {"missing/x.log", kPathNotFound},
  };
  for (const auto& c : cases) {
    const std::optional<AppendFault> fault = files_.InspectAppend(subject_->Path(c.name));
    EXPECT_EQ(fault ? fault->error.number() : 0, c.number) << c.name;
    if (fault) {
      EXPECT_EQ(fault->error.description(), StandardDescription(c.number)) << c.name;
    }
  }
  EXPECT_EQ(subject_->Names(), (std::set<std::string>{"dir.log", "old.log"}));
  EXPECT_EQ(subject_->Content("old.log"), "kept\r\n");
}

// Until Commit a reader sees the earlier file; then the whole new one, with
// nothing else left in the directory.
TEST_P(FileSystemContractTest, StagedFileIsHandedOverWholeOnCommit) {
  subject_->MakeFile("r.out", "old");
  std::unique_ptr<StagedFile> file = files_.CreateStaged(subject_->Path("r.out"));
  file->Append("A|1|1|1\r\n");
  file->Append(std::string("B|1|1|\0\r\n", 9));
  EXPECT_EQ(subject_->Content("r.out"), "old");
  EXPECT_THAT(subject_->Names(), SizeIs(2));
  file->Commit();
  EXPECT_EQ(subject_->Content("r.out"), std::string("A|1|1|1\r\nB|1|1|\0\r\n", 18));
  EXPECT_THAT(subject_->Names(), ElementsAre("r.out"));
}

TEST_P(FileSystemContractTest, UncommittedStagedFileLeavesNothing) {
  subject_->MakeFile("r.out", "old");
  {
    std::unique_ptr<StagedFile> file = files_.CreateStaged(subject_->Path("r.out"));
    file->Append(std::string(1 << 20, 'x'));
  }
  EXPECT_THAT(subject_->Names(), ElementsAre("r.out"));
  EXPECT_EQ(subject_->Content("r.out"), "old");
}

// The temporary name does not grow with the final one, so the longest name
// a directory takes can still be staged.
TEST_P(FileSystemContractTest, StagedFilesHaveShortNamesOfTheirOwn) {
  const std::string long_name = std::string(200, 'n') + ".out";
  std::unique_ptr<StagedFile> first = files_.CreateStaged(subject_->Path(long_name));
  std::unique_ptr<StagedFile> second = files_.CreateStaged(subject_->Path("b.out"));
  const std::set<std::string> staged = subject_->Names();
  ASSERT_THAT(staged, SizeIs(2));
  for (const std::string& name : staged) EXPECT_LT(name.size(), 40u) << name;
  first->Append("first\r\n");
  second->Append("second\r\n");
  first->Commit();
  second->Commit();
  EXPECT_EQ(subject_->Content(long_name), "first\r\n");
  EXPECT_EQ(subject_->Content("b.out"), "second\r\n");
  EXPECT_EQ(subject_->Names(), (std::set<std::string>{long_name, "b.out"}));
}

// A staged file knows whether it can still be handed over: not once its
// temporary file is gone from the directory. Then Commit leaves no file.
TEST_P(FileSystemContractTest, StagedFileKnowsWhetherItIsStillInPlace) {
  std::unique_ptr<StagedFile> file = files_.CreateStaged(subject_->Path("r.out"));
  file->Append("A|1|1|1\r\n");
  EXPECT_NO_THROW(file->CheckInPlace());
  const std::set<std::string> staged = subject_->Names();
  ASSERT_THAT(staged, SizeIs(1));
#ifdef _WIN32
  // Held without sharing, it cannot be removed while the run holds it.
  GTEST_SKIP() << "no other process can remove it here";
#endif
  subject_->Remove(*staged.begin());
  EXPECT_NE(NumberOfStandardFailure([&] { file->CheckInPlace(); }), 0);
  EXPECT_ANY_THROW(file->Commit());
  EXPECT_THAT(subject_->Names(), IsEmpty());
}

TEST_P(FileSystemContractTest, StagedFileInAMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(NumberOfStandardFailure([&] { files_.CreateStaged(subject_->Path("missing/r.out")); }),
            kPathNotFound);
  EXPECT_THAT(subject_->Names(), IsEmpty());
}

// Far more than the stream's buffer: byte for byte what the lines hold in
// memory.
TEST_P(FileSystemContractTest, StreamedLinesReachTheFileByteForByte) {
  ResponseLines streamed;
  ResponseLines in_memory;
  streamed.StreamTo(files_.CreateStaged(subject_->Path("r.out")));
  for (int i = 0; i < 100000; ++i) {
    const std::string value(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26));
    for (ResponseLines* lines : {&streamed, &in_memory}) lines->Append({"V|1|1|", value});
  }
  const std::string huge(5 * ResponseLines::kStreamBufferBytes, 'h');
  for (ResponseLines* lines : {&streamed, &in_memory}) lines->Append({"H|1|1|", huge});
  ResponseLines::StreamEnd end = streamed.EndStream();
  ASSERT_FALSE(end.failure);
  end.file->Commit();
  EXPECT_EQ(subject_->Content("r.out"), in_memory.Bytes());
}

INSTANTIATE_TEST_SUITE_P(
    , FileSystemContractTest,
    ::testing::Values(
        SubjectKind{"RealFileSystem", [] { return std::make_unique<RealFileSystem>(); }},
        SubjectKind{"InMemoryFake", [] { return std::make_unique<FakeFileSystem>(); }}),
    [](const ::testing::TestParamInfo<SubjectKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel
