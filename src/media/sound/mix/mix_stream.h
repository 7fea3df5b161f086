#pragma once
// A project's sound as one stereo 48 kHz stream: each audio track's edits rebuilt into a composition track,
// each file range opened only while it sounds, scaled ranges stretched after the track's gain is applied on
// a clock running at their speed, and the tracks summed (plainly: the export's limiter holds the ceiling).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/io/sound/audio_stream.h"
#include "media/sound/mix/audio_gain.h"
#include "media/sound/mix/composition_track.h"
#include "media/sound/mix/source.h"
#include "media/sound/stretch/stretch.h"

namespace corvelin::av::audio {

// Chooses the platform's own composition mix instead of this one. Off at start and never turned on: the
// platform mix with gain taps has no counterpart on this system, so every caller opens `mix::open`.
inline std::atomic<bool> PLATFORM_MIX{false};

}  // namespace corvelin::av::audio

namespace corvelin::av::audio::mix {

struct MixTrack {
  std::vector<TrackEdit> edits;  // applied in order
  render::TrackGain gain;        // silent outside every piece

  friend bool operator==(const MixTrack&, const MixTrack&) = default;
};

struct SegmentState {
  struct Direct {
    Source source;
    std::int64_t offset = 0;  // source frame minus composition frame
  };
  struct Stretched {
    Source source;
    std::unique_ptr<stretch::Stretch> stretch;
    std::vector<float> pending;  // stretched, not yet mixed
    std::int64_t source_cursor = 0;
    std::int64_t source_end = 0;
    double gain_clock = 0;           // seconds of composition time
    std::int64_t output_cursor = 0;  // composition frame of the first pending frame
  };
  std::variant<Direct, Stretched> value;
};

struct Reading {
  Segment segment;
  std::int64_t start_frame = 0;
  std::int64_t end_frame = 0;
  std::optional<SegmentState> state;  // none until first heard
};

struct TrackState {
  std::vector<Reading> readings;
  render::TrackGain gain;
};

class MixStream final : public AudioStream {
 public:
  MixStream(std::vector<TrackState> tracks, std::int64_t position, std::int64_t end)
      : tracks_(std::move(tracks)), position_(position), end_(end) {}

  StreamItem next() override;
  // Final; open readers stay open until the stream goes.
  void cancel() override { cancelled_ = true; }

 private:
  std::vector<TrackState> tracks_;
  std::int64_t position_;
  std::int64_t end_;
  bool cancelled_ = false;
};

// The composition from `start` for at most `duration`, or why a file can't be mixed.
Result<std::unique_ptr<AudioStream>, std::string> open(const std::vector<MixTrack>& tracks, Time start, Time duration);

// "the file has no sound", "Can't read the sound", or the reader's own message.
std::string open_error(const AudioError& error);

}  // namespace corvelin::av::audio::mix
