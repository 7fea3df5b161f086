#pragma once
// Test support: WAV files built byte by byte, with whatever chunks, sizes and formats a test needs, and a scratch
// folder to put them in.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvelin::auphonic::testing {

struct WavBytes {
  std::vector<std::uint8_t> bytes;

  WavBytes& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  WavBytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  WavBytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  WavBytes& tag(std::string_view t) {
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
  WavBytes& raw(const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // "RIFF", a size (ignored by readers) and "WAVE".
  WavBytes& riff() { return tag("RIFF").u32(0).tag("WAVE"); }
  // A 16-byte plain "fmt " chunk whose block align is channels × bits / 8 (or given).
  WavBytes& fmt(std::uint16_t tag_value, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                std::uint16_t block_align = 0) {
    const auto block = block_align != 0 ? block_align : static_cast<std::uint16_t>(channels * bits / 8);
    return tag("fmt ").u32(16).u16(tag_value).u16(channels).u32(rate).u32(rate * block).u16(block).u16(bits);
  }
  // A 40-byte extensible "fmt " chunk whose sub-format starts with sub_tag.
  WavBytes& extensible(std::uint16_t sub_tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    const auto block = static_cast<std::uint16_t>(channels * bits / 8);
    tag("fmt ").u32(40).u16(0xFFFE).u16(channels).u32(rate).u32(rate * block).u16(block).u16(bits);
    u16(22).u16(bits).u32(0).u16(sub_tag);
    for (int i = 0; i < 14; ++i) u8(0);
    return *this;
  }
  // A chunk of any id holding `size` bytes, and its pad byte when the size is odd.
  WavBytes& chunk(std::string_view id, std::uint32_t size) {
    tag(id).u32(size);
    bytes.insert(bytes.end(), size + (size & 1U), 0x55);
    return *this;
  }
  WavBytes& data(std::uint32_t size) { return tag("data").u32(size); }
};

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own under the temporary folder, removed at the end.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvelin-wav-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path put(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    write_file(path / name, bytes);
    return path / name;
  }
};

}  // namespace corvelin::auphonic::testing
