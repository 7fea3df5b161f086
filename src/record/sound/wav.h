#pragma once
// 32-bit float WAV files outside the take's movies: a streaming writer for the hear-yourself monitor's
// diagnostic recording and a whole-file reader for the made-up reading microphone. One encoding only: IEEE
// 32-bit float, little-endian, interleaved.
//
// The writer's files have a 58-byte header ("RIFF", "fmt " of 18 bytes, "fact", "data") whose sizes stay 0 while
// writing and are filled in by `finish`; a file left unfinished still holds the samples written after a header
// that says 0 frames.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin::record::sound::wav {

inline constexpr std::size_t kHeaderBytes = 58;

class WavWriter {
 public:
  // Creates or truncates the file (mode 0666 before the umask) and puts the header with zero sizes first.
  static Result<WavWriter, IoError> create(const std::filesystem::path& path, std::uint32_t rate,
                                           std::uint16_t channels);

  WavWriter(WavWriter&&) noexcept = default;
  WavWriter& operator=(WavWriter&&) noexcept = default;

  // Appends interleaved samples (a NaN is stored as 0); the frame count grows by whole frames only, and not at
  // all when the write fails.
  Result<void, IoError> write(std::span<const float> samples);
  // Writes the final header (sizes capped so that the RIFF size still fits 32 bits), syncs the file to the disk
  // and closes it; the frames written. `rate` is the one given to `create`.
  Result<std::uint64_t, IoError> finish(std::uint32_t rate) &&;

  std::uint64_t frames() const { return frames_; }

 private:
  WavWriter(FileDescriptor file, std::uint16_t channels) : file_(std::move(file)), channels_(channels) {}
  Result<void, IoError> drain();

  FileDescriptor file_;
  std::vector<std::uint8_t> pending_;  // the write buffer, at most 8192 bytes
  std::uint64_t frames_ = 0;
  std::uint16_t channels_;
};

// The 58-byte header for these figures.
std::vector<std::uint8_t> header(std::uint32_t rate, std::uint16_t channels, std::uint64_t frames);

struct WavSound {
  std::vector<float> samples;  // interleaved as stored
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;  // as stored, possibly 0
  friend bool operator==(const WavSound&, const WavSound&) = default;
};

// The file's samples. Every failure's message is "{path}: {what}"; a file that is no 32-bit float WAV fails with
// errc::illegal_byte_sequence (invalid data) and "not a WAV file", "no fmt chunk", "no data chunk" or "format {},
// {} bits: only 32-bit float is read". A "data" chunk that claims more than the file holds gives the samples
// present; a "fmt " chunk that the end of the file cuts short is no fmt chunk.
Result<WavSound, IoError> read(const std::filesystem::path& path);
// The same over bytes already read; `shown` names them in the messages.
Result<WavSound, IoError> parse(std::span<const std::uint8_t> bytes, std::string_view shown);

}  // namespace corvelin::record::sound::wav
