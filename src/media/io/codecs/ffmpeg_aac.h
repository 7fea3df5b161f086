#pragma once
// AAC through an ffmpeg child process: an encoder fed interleaved f32 on the child's standard input that reads
// ADTS back, and a decoder fed ADTS that reads f32 back. Each coder owns its child and two threads: the output
// reader and the collector of the child's error output, whose text goes into the coder's failure messages.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/codecs/aac_encoder.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio {

class FfmpegCoderChild;

// The sampling-frequency index of the rate, or none for a rate outside the table.
std::optional<std::uint8_t> aac_frequency_index(std::uint32_t rate);

struct AdtsFields {
  std::uint8_t profile = 0;  // object type - 1
  std::uint8_t frequency_index = 0;
  std::uint8_t channel_configuration = 0;

  friend bool operator==(const AdtsFields&, const AdtsFields&) = default;
};

// The ADTS fields of an AudioSpecificConfig, or why the stream can't be carried as ADTS.
Result<AdtsFields, std::string> adts_fields(std::span<const std::uint8_t> config);

// The 7-byte header (no CRC, buffer fullness 0x7FF, one raw data block) put before a packet of this length.
std::array<std::uint8_t, 7> adts_header(const AdtsFields& fields, std::size_t packet_length);

// Moves every whole ADTS frame at the front of `buffer` into `packets` (without its header) and leaves a partial
// frame in place. False when the buffer doesn't start with a frame header: the stream has lost sync.
bool take_adts_frames(std::vector<std::uint8_t>& buffer, mux::AacPackets& packets);

class FfmpegAacEncoder final : public mux::AacEncoder {
 public:
  // Through the process-wide ffmpeg.
  static Result<std::unique_ptr<FfmpegAacEncoder>, std::string> create(std::uint32_t rate, std::uint32_t channels,
                                                                       std::uint32_t bit_rate);
  // Through the given executable (none: there is no ffmpeg here).
  static Result<std::unique_ptr<FfmpegAacEncoder>, std::string> create(
      std::uint32_t rate, std::uint32_t channels, std::uint32_t bit_rate,
      const std::optional<std::filesystem::path>& executable);
  ~FfmpegAacEncoder() override;

  Result<void, std::string> encode(std::span<const float> samples, mux::AacPackets& packets) override;
  Result<void, std::string> finish(mux::AacPackets& packets) override;
  std::vector<std::uint8_t> config() const override { return config_; }
  std::uint32_t priming() const override { return 1024; }
  std::uint32_t bit_rate() const override { return bit_rate_; }

 private:
  FfmpegAacEncoder(std::unique_ptr<FfmpegCoderChild> child, std::vector<std::uint8_t> config, std::uint32_t bit_rate);

  std::unique_ptr<FfmpegCoderChild> child_;
  std::vector<std::uint8_t> config_;
  std::uint32_t bit_rate_;
};

class FfmpegAac final : public portable::AacDecoder {
 public:
  // Decodes the stream the config describes; output at the stream's own rate and channel count.
  static Result<std::unique_ptr<FfmpegAac>, std::string> create(std::span<const std::uint8_t> config,
                                                                std::uint32_t rate, std::uint32_t channels);
  static Result<std::unique_ptr<FfmpegAac>, std::string> create(std::span<const std::uint8_t> config,
                                                                std::uint32_t rate, std::uint32_t channels,
                                                                const std::optional<std::filesystem::path>& executable);
  ~FfmpegAac() override;

  Result<void, std::string> decode(std::span<const std::uint8_t> packet, std::vector<float>& output) override;
  Result<void, std::string> finish(std::vector<float>& output) override;

 private:
  FfmpegAac(std::unique_ptr<FfmpegCoderChild> child, AdtsFields fields);

  std::unique_ptr<FfmpegCoderChild> child_;
  AdtsFields fields_;
  std::string unsent_;  // ADTS frames gathered into larger writes
};

}  // namespace corvelin::av::audio
