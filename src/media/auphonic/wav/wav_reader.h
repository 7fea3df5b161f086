#pragma once
// A WAV file returned from outside, read by frames as floats: integer PCM of 8, 16, 24 or 32 bits or 32-bit float,
// plain or extensible headers, any chunks around them. The file is outside bytes, so nothing is allocated beyond
// what the file holds: the format chunk is read no further than its first 40 bytes, and every read is bounded by
// the data bytes left as well as by the frame count the header claims.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/io_error.h"
#include "core/result.h"
#include "media/auphonic/wav/wav_samples.h"

namespace corvelin::auphonic {

class WavReader {
 public:
  // Opens the file and walks its chunks to the start of the sound data. A file shorter than its 12-byte RIFF
  // header gives the failed read itself; every other refusal is an invalid-data error "{path}: {message}".
  static Result<WavReader, IoError> open(const std::filesystem::path& path);

  WavReader(WavReader&&) noexcept = default;
  WavReader& operator=(WavReader&&) noexcept = default;

  // Up to max_frames frames from the current position as interleaved samples; empty at the end of the data. A
  // file that ends before the data it promised (cut after opening) fails.
  Result<std::vector<float>, IoError> read(std::uint64_t max_frames);
  // The same frames with the channels averaged into one value each.
  Result<std::vector<float>, IoError> read_mono(std::uint64_t max_frames);
  // Moves to min(frame, frames()); a failed move leaves the reader where it was.
  Result<void, IoError> seek_frame(std::uint64_t frame);

  std::uint64_t frames() const { return frames_; }
  std::uint64_t frames_read() const { return frames_read_; }
  std::uint64_t data_start() const { return data_start_; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }
  bool is_float() const { return encoding_ == SampleEncoding::Float32; }
  std::uint16_t bits() const { return bits_; }

 private:
  explicit WavReader(FileDescriptor file) : file_(std::move(file)) {}

  // Fills `into` from the buffer, then the file; a short file is an error.
  Result<void, IoError> read_exact(std::span<std::uint8_t> into);
  // How many bytes of `into` could be read (fewer at the end of the file).
  Result<std::size_t, IoError> read_some(std::span<std::uint8_t> into);
  Result<void, IoError> skip(std::uint64_t bytes);
  std::uint64_t position() const { return file_end_ - (buffer_end_ - buffer_pos_); }
  std::uint64_t frame_bytes() const { return std::uint64_t{channels_} * sample_bytes(encoding_); }

  FileDescriptor file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
  std::uint64_t file_end_ = 0;  // the file offset just past the buffered bytes
  std::uint64_t frames_ = 0;
  std::uint64_t data_start_ = 0;
  std::uint64_t data_bytes_ = 0;
  std::uint64_t frames_read_ = 0;
  std::uint32_t sample_rate_ = 0;
  std::uint16_t channels_ = 0;
  std::uint16_t bits_ = 0;
  SampleEncoding encoding_ = SampleEncoding::Signed16;
  std::vector<std::uint8_t> bytes_;  // one read's raw samples
};

}  // namespace corvelin::auphonic
