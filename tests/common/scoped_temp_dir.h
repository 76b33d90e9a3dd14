#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrel::testing {

// A fresh directory under the system's temporary directory, made for one test
// and removed with everything in it when the object goes. The name is new
// (created exclusively), so parallel tests never share one.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(std::string_view prefix = "kestrel-test-") {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() /
          (std::string(prefix) + std::to_string(random()) + "-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = std::move(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary directory");
  }
  ~ScopedTempDir() {
    if (kept_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the directory, as text.
  std::string File(std::string_view name) const { return (path_ / name).string(); }
  // Leaves the directory in place when the object goes, for a look at what
  // the test left there.
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace kestrel::testing
