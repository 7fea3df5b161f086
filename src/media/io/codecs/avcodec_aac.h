#pragma once
// The platform slot of the AAC encoders: libavcodec's native AAC-LC encoder, in process. Interleaved floats
// are buffered into 1,024-frame planar frames; `finish` drains the encoder's delay.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/codecs/aac_encoder.h"

namespace corvelin::av::audio {

class AvcodecAacEncoder final : public mux::AacEncoder {
 public:
  static Result<std::unique_ptr<AvcodecAacEncoder>, std::string> create(std::uint32_t rate, std::uint32_t channels,
                                                                        std::uint32_t bit_rate);
  ~AvcodecAacEncoder() override;

  Result<void, std::string> encode(std::span<const float> samples, mux::AacPackets& packets) override;
  // Appends nothing for an encoder that was never fed.
  Result<void, std::string> finish(mux::AacPackets& packets) override;
  std::vector<std::uint8_t> config() const override { return config_; }
  std::uint32_t priming() const override { return priming_; }
  std::uint32_t bit_rate() const override { return bit_rate_; }

 private:
  struct Codec;

  AvcodecAacEncoder(std::unique_ptr<Codec> codec, std::vector<std::uint8_t> config, std::uint32_t priming,
                    std::uint32_t bit_rate, std::uint32_t channels);
  // Encodes `frames` frames from the front of the pending input (none: the end of the input).
  Result<void, std::string> send(std::size_t frames, mux::AacPackets& packets);

  std::unique_ptr<Codec> codec_;
  std::vector<std::uint8_t> config_;
  std::uint32_t priming_;
  std::uint32_t bit_rate_;
  std::uint32_t channels_;
  std::vector<float> pending_;   // interleaved frames not yet handed to the encoder
  std::size_t sent_offset_ = 0;  // samples of `pending_` handed over in this call
  std::int64_t next_pts_ = 0;
  bool fed_ = false;
  bool ended_ = false;
};

}  // namespace corvelin::av::audio
