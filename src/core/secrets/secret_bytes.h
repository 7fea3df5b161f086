#pragma once
// Secret bytes (a password, a token): any bytes, NUL included. The buffer is wiped when it is
// released or overwritten, so a secret does not linger in freed memory; it is never grown in place,
// which would leave a copy behind in the old allocation.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace corvelin {

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  explicit SecretBytes(std::string_view bytes);
  SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
  SecretBytes(SecretBytes&& other) noexcept = default;
  SecretBytes& operator=(const SecretBytes& other);
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { wipe(); }

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  friend bool operator==(const SecretBytes&, const SecretBytes&) = default;

 private:
  void wipe() noexcept;

  std::vector<std::uint8_t> bytes_;
};

}  // namespace corvelin
