#pragma once
// The portable stream of a file's sound: the file's timeline (edits, priming, silence) read through a PCM or
// AAC reader, resampled and brought to the asked channel count, over the asked range.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/sound/audio_stream.h"
#include "media/sound/decode/pcm_reader.h"
#include "media/sound/decode/sound_file.h"
#include "media/sound/dsp/convert.h"

namespace corvelin::av::audio::portable {

class TrackOutput final : public AudioStream {
 public:
  // What the opener decided: output rate, channels and the output frames [position, end).
  struct Plan {
    double sample_rate = 0;
    std::uint32_t channels = 1;
    std::int64_t position = 0;
    std::int64_t end = 0;
    std::int64_t cursor = 0;  // first timeline frame to read
    std::optional<Resampler> resampler;
    std::int64_t src_start = 0;
    std::int64_t out_start = 0;
  };

  TrackOutput(std::shared_ptr<const SoundFile> file, Plan plan);

  StreamItem next() override;
  void cancel() override { cancelled_ = true; }

  // Reads the timeline until the buffer reaches timeline frame `target` or the timeline ends.
  Result<void, std::string> fill(std::int64_t target);
  // Forgets buffered frames before timeline frame `frame`.
  void drop_before(std::int64_t frame);

 private:
  std::int64_t buffered() const { return static_cast<std::int64_t>(buffer_.size() / channels_); }
  std::int64_t buffer_end() const { return buffer_start_ + buffered(); }
  Result<void, std::string> enter_piece(std::size_t index);
  Result<void, std::string> make_reader(const Piece& piece, std::int64_t piece_start);
  void append(std::vector<float> frames);
  // The chunk's frames through the resampler.
  Result<std::int64_t, std::string> resampled(std::vector<float>& chunk, std::int64_t n);

  std::vector<float> pending_;  // at the file's channel count
  std::size_t pending_used_ = 0;
  std::int64_t pending_start_ = 0;  // timeline frame of the first unused pending frame
  bool has_pending_ = false;

  std::shared_ptr<const SoundFile> file_;
  std::vector<std::int64_t> piece_starts_;
  std::int64_t piece_ = -1;
  std::int64_t cursor_;
  std::unique_ptr<MediaReader> reader_;
  std::int64_t piece_offset_ = 0;  // timeline frame minus media frame

  std::vector<float> buffer_;  // at the output channel count
  std::int64_t buffer_start_;

  std::optional<Resampler> resampler_;
  std::int64_t src_start_;
  std::int64_t out_start_;

  std::uint32_t file_channels_;
  std::uint32_t channels_;
  double sample_rate_;
  std::int64_t position_;
  std::int64_t end_;
  bool exhausted_ = false;
  bool cancelled_ = false;
};

// The file's sound as a stream at the request's rate (else the file's), channel count (else the file's) and
// range. `exact_layout` and `precise` play no part here.
Result<std::unique_ptr<AudioStream>, AudioError> open(const std::filesystem::path& path, const ReadRequest& request);

}  // namespace corvelin::av::audio::portable
