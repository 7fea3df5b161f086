#pragma once
// Hearing a project's finished mix the way the export hears it: its loudness over a range, moment by moment,
// whether each track's sound follows the gain curve the render plan put on it, and the export's pull interface
// to the mix. Every call builds its own compositions, meters and streams; nothing is kept between calls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/plan/render_error.h"

namespace corvelin::av::audio {
class AudioStream;
}

namespace corvelin::render {

struct BuiltComposition;
struct RenderContext;

struct LoudnessPoint {
  std::optional<double> momentary;   // LUFS over the 400 ms around the point
  std::optional<double> short_term;  // LUFS over the 3 s around the point
  std::optional<double> peak;        // dBFS, the largest sample magnitude in the 400 ms around the point
  Time time;

  friend bool operator==(const LoudnessPoint&, const LoudnessPoint&) = default;
};

struct MixLoudness {
  std::optional<double> integrated;  // LUFS over exactly the range; absent when not finite
  std::optional<double> true_peak;   // dBTP over exactly the range; absent when not finite
  std::vector<LoudnessPoint> points;
  Time start;
  Time end;
  Time step;  // as used: a whole number of 100 ms blocks

  friend bool operator==(const MixLoudness&, const MixLoudness&) = default;
};

// A stretch where a track's level left its plan.
struct GainMismatch {
  Time start;  // on whole 48 kHz frames
  Time end;
  double expected_db = 0;  // the planned gain of the stretch's worst block
  double measured_db = 0;  // the measured gain of that block

  friend bool operator==(const GainMismatch&, const GainMismatch&) = default;
};

// How measured gains compare with planned ones, block by block.
struct GainComparison {
  std::optional<double> late_by;  // seconds the measured gain trails the plan by
  std::optional<double> worst_db;
  std::vector<GainMismatch> mismatches;  // every stretch, in time order
  std::size_t compared = 0;              // blocks with both values

  friend bool operator==(const GainComparison&, const GainComparison&) = default;
};

struct GainFollow {
  std::optional<double> late_by;
  std::optional<double> worst_db;  // absent when no block could be compared
  std::string track_id;
  std::string track;
  std::vector<GainMismatch> mismatches;  // the first 10
  double compared = 0;                   // seconds of compared blocks

  // Over the first min(len(planned), len(measured)) blocks of `block` seconds from `start` seconds: the worst
  // deviation, the lag (up to 50 blocks either way) that explains the deviation best when the plan moves by at
  // least 3 dB, and the stretches of blocks off by more than `tolerance` dB, joined across gaps up to 50 ms.
  static GainComparison compare(std::span<const std::optional<double>> planned,
                                std::span<const std::optional<double>> measured, double start, double block,
                                double tolerance);

  friend bool operator==(const GainFollow&, const GainFollow&) = default;
};

// A block of the mix after the export's pull: its first frame's composition time and its interleaved stereo samples.
struct MixBuffer {
  Time time;
  std::vector<float> samples;

  friend bool operator==(const MixBuffer&, const MixBuffer&) = default;
};

class MixOutput {
 public:
  virtual ~MixOutput() = default;
  // The next block; none at the end.
  virtual Result<std::optional<MixBuffer>, RenderError> next_buffer() = 0;
};

class StreamOutput final : public MixOutput {
 public:
  explicit StreamOutput(std::unique_ptr<av::audio::AudioStream> stream);
  ~StreamOutput() override;

  Result<std::optional<MixBuffer>, RenderError> next_buffer() override;

 private:
  std::unique_ptr<av::audio::AudioStream> stream_;
};

// The composition's mix over [start, start + duration) for the export; null when it has no audio tracks.
Result<std::unique_ptr<MixOutput>, RenderError> mix_output(const BuiltComposition& composition, Time start,
                                                           Time duration);

namespace mix_meter {

// Receives interleaved stereo 48 kHz frames, at most 4,800 frames of silence at a time.
using MixSink = std::function<void(std::span<const float> samples)>;

// The range's integrated loudness and true peak, and points every `step` (whole 100 ms blocks, at least one).
// The mix is read once with 1.5 s of context on each side, so the points at the range's edges have values.
Result<MixLoudness, RenderError> measure(const RenderContext& context, Time start, Time duration, Time step);

// For each id of an audio track of the context's project, in the order asked (other ids are skipped): the track
// soloed, heard as planned and at unity gain in 10 ms blocks, compared with its planned gains.
Result<std::vector<GainFollow>, RenderError> check_gains(const RenderContext& context, Time start, Time duration,
                                                         std::span<const std::string> track_ids, double tolerance);

// The comparison of one track's mix as planned with its mix at unity gain (both soloed), without its id and name.
Result<GainFollow, RenderError> follow_gains(const BuiltComposition& planned, const BuiltComposition& unity, Time start,
                                             Time duration, double tolerance);

// The sum of squares of both channels over each whole block of `block` frames of [start, start + duration).
Result<std::vector<double>, RenderError> block_energies(const BuiltComposition& composition, Time start, Time duration,
                                                        std::size_t block);

// Exactly round((to - from) x 48,000) frames of the composition's mix from `from` seconds, silence included.
Result<void, RenderError> read_mix(const BuiltComposition& composition, const MixSink& sink, double from, double to);

// `total` frames from `from` seconds out of an opened mix: each chunk placed at its own time (one without a valid
// time at `from`), what comes before `from` dropped, gaps and a short end filled with silence. Cancels the stream.
Result<void, RenderError> read_stream(av::audio::AudioStream& stream, const MixSink& sink, double from,
                                      std::int64_t total);

}  // namespace mix_meter

}  // namespace corvelin::render
