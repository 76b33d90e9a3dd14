#include "run/request_file.h"

#include <memory>
#include <string>

#include "files/request_lines.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "run/log_file.h"
#include "run/run_state.h"
#include "run/trap.h"

namespace kestrel {

std::string RequestFilePath(const RunState& state) {
  return state.WorkDirectory + state.RequestName + ".in";
}

namespace {

// Counts the bytes read through it, so a read that stops short can say where.
class CountingFile : public SequentialFile {
 public:
  explicit CountingFile(SequentialFile& file) : file_(file) {}
  size_t Read(char* buffer, size_t n) override {
    const size_t got = file_.Read(buffer, n);
    read_ += got;
    return got;
  }
  uint64_t Size() const override { return file_.Size(); }
  uint64_t read() const { return read_; }

 private:
  SequentialFile& file_;
  uint64_t read_ = 0;
};

// Says in the log that the request list is cut: the lines before the cut
// are all the run has of the request.
void LogCutRequest(RunState& state, const std::string& path, const CountingFile& file) {
  WriteToLogFile(state,
                 "ReadInputFile() read only part of the file; the request is cut. "
                 "File name := " +
                     path + "|Bytes read := " + std::to_string(file.read()) + " of " +
                     std::to_string(file.Size()) +
                     "|Lines kept := " + std::to_string(state.InputLines.size()));
}

}  // namespace

void ReadInputFile(RunState& state) {
  const std::string path = RequestFilePath(state);
  WriteToLogFile(state, "ReadInputFile() called. File name := " + path);
  RunTrapped(state, "ReadInputFile", [&] {
    // Anything but a regular file (a FIFO, a device, a directory) counts as
    // missing: reading one could block the run or never end.
    std::unique_ptr<SequentialFile> opened = state.services.files.OpenForReading(path);
    if (opened == nullptr) {
      WriteToLogFile(state, "ReadInputFile() could not find file. File name := " + path);
      return;
    }
    if (opened->Size() > kRequestFileMaxBytes) throw RunError(kOutOfMemory);
    CountingFile file(*opened);
    try {
      ReadRequestLines(file, state.InputLines, kRequestFileMaxBytes);
    } catch (RunError& error) {
      // A read error part-way (a dropped link, a failing disk, a file grown
      // past the bound): the answer reports the error, and the log says the
      // list is cut.
      LogCutRequest(state, path, file);
      if (error.context().empty()) {
        error.set_context(path + ": the request is cut after " + std::to_string(file.read()) +
                          " of " + std::to_string(file.Size()) + " bytes");
      }
      throw;
    }
    // The file ended before the size it had when opened: cut short as it was
    // read (truncated by another process), although no read failed.
    if (file.read() < file.Size()) LogCutRequest(state, path, file);
  });
}

std::string GetValueFromPair(RunState& state, std::string_view name) {
  std::string result;
  RunTrapped(state, "GetValueFromPair", [&] {
    // Measured first, so a value as large as the request is built in one
    // allocation of its size.
    size_t size = 0;
    bool short_line = false;
    const std::string_view trimmed_name = Trim(name);
    state.InputLines.ForEachMatch(trimmed_name, [&](const RequestLines::Match& match) {
      if (!match.has_value_field) {
        short_line = true;
        return false;  // the lookup stops at the first line without a value
      }
      size += 1 + match.value.size();
      return true;
    });
    if (short_line) throw RunError(kSubscriptOutOfRange);
    result.reserve(size);
    state.InputLines.ForEachMatch(trimmed_name, [&](const RequestLines::Match& match) {
      result += ' ';
      result += match.value;
      return true;
    });
    // Trimmed in place: a value may be as large as the request.
    result.erase(result.find_last_not_of(' ') + 1);
    result.erase(0, result.find_first_not_of(' '));
  });
  return result;
}

}  // namespace kestrel
