#pragma once
// A WAV file written as 24-bit integer PCM: a 44-byte header ("RIFF", a 16-byte "fmt ", "data") whose two sizes
// stay 0 until `finish` fills them in, then the samples, three little-endian bytes each, frames interleaved.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin::auphonic {

inline constexpr std::size_t kWavHeaderBytes = 44;

// The data chunk's size for that many frames, unset when its RIFF size (data + 36) would not fit 32 bits.
std::optional<std::uint32_t> wav_data_bytes(std::uint64_t frames, std::uint16_t channels);

class WavWriter {
 public:
  // Creates the parent folders, creates or truncates the file (mode 0666 before the umask, close-on-exec) and
  // puts the header with zero sizes into the write buffer. Channels must be at least 1.
  static Result<WavWriter, IoError> create(const std::filesystem::path& path, std::uint32_t sample_rate,
                                           std::uint16_t channels);

  WavWriter(WavWriter&&) noexcept = default;
  WavWriter& operator=(WavWriter&&) noexcept = default;

  // Appends interleaved samples; a count that is not whole frames is refused and nothing is written.
  Result<void, IoError> write(std::span<const float> samples);
  // Flushes, fills in both sizes and syncs the file to the disk; the frames written. Sound too long for the
  // format's 32-bit sizes is refused and the file keeps its zero sizes.
  Result<std::uint64_t, IoError> finish() &&;
  // Hands what the buffer holds to the file, leaving both sizes 0: a writer given up on still leaves its header
  // and the samples written so far.
  Result<void, IoError> flush();

  std::uint64_t frames() const { return frames_; }
  std::uint16_t channels() const { return channels_; }

 private:
  WavWriter(FileDescriptor file, std::uint16_t channels) : file_(std::move(file)), channels_(channels) {}

  FileDescriptor file_;
  std::vector<std::uint8_t> buffer_;  // at most 8192 bytes waiting for the file
  std::size_t used_ = 0;
  std::uint64_t frames_ = 0;
  std::uint16_t channels_;
};

}  // namespace corvelin::auphonic
