#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrel::db::sandbox {

// SHA-256 (FIPS 180-4), incremental. SQLite brings no hashing of its own and
// the desk only needs it for password hashes, so a small local one suffices.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  void Update(const uint8_t* data, size_t size);
  void Update(std::string_view data) {
    Update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }
  // Completes the hash; the object must not be updated afterwards.
  Digest Finish();

  static Digest Of(std::string_view data) {
    Sha256 h;
    h.Update(data);
    return h.Finish();
  }

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace kestrel::db::sandbox
