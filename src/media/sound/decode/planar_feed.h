#pragma once
// Sits between a sound reader that pushes decoded chunks of interleaved samples and a processor that pulls
// its input a block at a time as one buffer per channel. Chunks are read only when a request needs them; the
// first sample is lined up with the start of the requested range; after the end of the input the feed keeps
// answering with silence and remembers how many real frames it delivered. A decoding failure is kept for the
// owner to take and also ends the input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/sound/decode/audio_reader.h"

namespace corvelin::av::audio {

// The feed's input: decodes the next chunk and hands it to on_chunk; true when a chunk was delivered, false at
// the end of the input.
class VoiceSource {
 public:
  virtual ~VoiceSource() = default;
  virtual Result<bool, MediaError> next_chunk(const AudioReader::Consumer& on_chunk) = 0;
};

// An opened sound reader as a feed's input.
class ReaderVoiceSource final : public VoiceSource {
 public:
  explicit ReaderVoiceSource(AudioReader reader) : reader_(std::move(reader)) {}
  Result<bool, MediaError> next_chunk(const AudioReader::Consumer& on_chunk) override { return reader_.next(on_chunk); }

 private:
  AudioReader reader_;
};

class PlanarFeed {
 public:
  // start: the start of the reader's requested range in seconds (0 without one); rate: the reader's frames a
  // second.
  PlanarFeed(std::unique_ptr<VoiceSource> source, std::size_t channels, double rate, double start);
  // A feed over an opened reader, at its rate and channel count.
  static PlanarFeed of(AudioReader reader, double start = 0);

  // Fills `frames` frames into each of the first `channels` outputs (each holds at least that many); after the
  // input is exhausted the remaining frames are zeros.
  void fill(std::span<const std::span<float>> outputs, std::size_t frames);

  // Unset until the input is exhausted, then the real frames delivered (lead-in silence included).
  std::optional<std::uint64_t> ended() const { return ended_; }
  // Frames delivered so far, lead-in included.
  std::uint64_t total() const { return total_; }
  // Frames of silence put in front of the first chunk.
  std::uint64_t lead_in() const { return lead_in_; }
  bool finished() const { return finished_; }
  std::size_t channels() const { return channels_; }
  // The last decoding failure, handed over once.
  std::optional<MediaError> take_error() { return std::exchange(error_, std::nullopt); }

 private:
  // Appends one decoded chunk to the buffer, lined up on the first call.
  void pull(std::span<const float> samples, std::uint64_t frames, MediaTime time);
  std::size_t buffered_frames() const { return (buffer_.size() - pos_) / channels_; }

  std::unique_ptr<VoiceSource> source_;
  std::size_t channels_;
  double rate_;
  double start_;
  bool started_ = false;
  bool finished_ = false;
  std::uint64_t lead_in_ = 0;
  std::uint64_t skip_ = 0;
  std::uint64_t total_ = 0;
  std::optional<std::uint64_t> ended_;
  std::optional<MediaError> error_;
  std::vector<float> buffer_;  // interleaved, decoded but not yet delivered from pos_ on
  std::size_t pos_ = 0;
};

// channels × count interleaved samples of frames first … first + count − 1 of each planar buffer (channels =
// the number of buffers), written into out (which holds at least that many).
void interleave(std::span<const std::span<const float>> planar, std::size_t first, std::size_t count,
                std::span<float> out);
// The same as a new list.
std::vector<float> interleave(std::span<const std::span<const float>> planar, std::size_t first, std::size_t count);

}  // namespace corvelin::av::audio
