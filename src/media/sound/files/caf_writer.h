#pragma once
// Linear PCM written as a Core Audio Format file: a 68-byte header with big-endian numbers, then
// little-endian samples; `finish` writes the data chunk's size, which an unfinished file leaves open (-1).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::av::audio {

class CafWriter {
 public:
  enum class Format { Int16, Int24, Float32 };

  static Result<CafWriter, std::error_code> create(const std::filesystem::path& path, Format format,
                                                   std::uint32_t channels, double rate);
  CafWriter(CafWriter&&) = default;
  // A writer dropped unfinished still writes what it buffered; the data size stays open.
  ~CafWriter();

  // Interleaved samples; integers are rounded half away from zero and clamped, NaN written as 0.
  Result<void, std::error_code> write(std::span<const float> samples);
  // Writes the buffer and the data chunk's size, then closes the file.
  Result<void, std::error_code> finish();

  static constexpr std::uint64_t data_offset = 68;
  std::uint64_t data_bytes() const { return data_bytes_; }

 private:
  CafWriter(int fd, Format format) : file_(std::make_unique<FileDescriptor>(fd)), format_(format) {}
  Result<void, std::error_code> flush();

  std::unique_ptr<FileDescriptor> file_;
  Format format_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t data_bytes_ = 0;
};

}  // namespace corvelin::av::audio
