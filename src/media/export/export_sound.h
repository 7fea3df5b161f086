#pragma once
// The export's sound: measuring what candidate gains would do to the mix's loudness, finding the gain that meets
// the target, and the master chain that hands the mix to the writer gained, limited and cut into chunks on the
// 48 kHz grid. All sound is interleaved stereo 32-bit float at 48,000 frames per second.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/analysis_model/analysis_results.h"
#include "media/plan/render_error.h"
#include "media/sound/dynamics/limiter.h"
#include "media/sound/loudness/loudness_meter.h"

namespace corvelin::render {

class MixOutput;

namespace export_sound {

inline constexpr std::size_t kChannels = 2;
inline constexpr double kSampleRate = 48'000.0;
inline constexpr double kLookahead = 0.005;  // seconds
inline constexpr double kRelease = 0.08;     // seconds
inline constexpr double kShiftCap = 30.0;    // dB

// The linear factor of a gain in dB: exactly 0 at -96 dB and below, where the sound counts as silenced.
float gain_factor(double gain_db);

// The export's true-peak limiter at `ceiling_db` dBTP.
limiter::TruePeakLimiter export_limiter(double ceiling_db);

// One candidate gain of a measurement: gain, then the limiter when a ceiling is given, then the meter.
struct Chain {
  float gain = 1.0f;
  std::optional<limiter::TruePeakLimiter> limiter;
  loudness_meter::LoudnessMeter meter;

  static Chain create(double gain_db, std::optional<double> ceiling_db);
  void process(std::span<const float> samples);
  // Flushes the limiter's look-ahead into the meter and reads the figures.
  Loudness finish();

  std::vector<float> scratch_;  // the gained copy of a block
};

// The measured loudness of a finished meter.
Loudness loudness_of(const loudness_meter::LoudnessMeter& meter);

// Plays `mix` once through one chain per gain (one thread per chain for each block when there are several) and
// answers each chain's loudness in the order of the gains. `total` frames make the whole (for progress); `progress`
// gets the fraction read, `cancelled` is asked after every block. A chain thread that cannot start fails with
// "couldn't read the mix".
Result<std::vector<Loudness>, RenderError> measure_mix(MixOutput& mix, double total, std::span<const double> gains_db,
                                                       std::optional<double> ceiling_db,
                                                       const std::function<void(double)>& progress,
                                                       const std::function<bool()>& cancelled);

// The gains zipped with their measured integrated loudness, up to the shorter list.
std::vector<std::pair<double, double>> paired(std::span<const double> gains_db, std::span<const Loudness> measured);

// Every gain moved by `amount` dB, none above 30 dB.
std::vector<double> shifted(std::span<const double> gains_db, double amount);

// Frames from `from` to `to` on the 48 kHz grid, halves away from zero.
std::int64_t frames_between(Time from, Time to);

}  // namespace export_sound

// A chunk of mastered sound and the time of its first frame.
struct SoundChunk {
  std::vector<float> samples;  // interleaved stereo, at most 4,800 frames
  Time time;

  friend bool operator==(const SoundChunk&, const SoundChunk&) = default;
};

// The sound as it goes into the file: `total` frames from `start`, gained, limited (the limiter's delay dropped and
// its tail appended), handed out in chunks of 4,800 frames and measured again. A source that fails or ends early is
// dropped and the rest filled with silence; its first error is kept for the writer's owner.
class MasterAudio {
 public:
  static constexpr std::size_t kChunk = 4'800;

  MasterAudio(std::unique_ptr<MixOutput> source, Time start, std::uint64_t total, std::optional<double> ceiling_db,
              double gain_db);
  MasterAudio(MasterAudio&&) noexcept;
  MasterAudio& operator=(MasterAudio&&) noexcept;
  ~MasterAudio();

  // The next chunk; none once `total` frames went out.
  std::optional<SoundChunk> next();

  const std::optional<RenderError>& error() const { return error_; }
  const loudness_meter::LoudnessMeter& meter() const { return meter_; }

 private:
  void process(std::span<const float> samples);
  void process_silence(std::uint64_t frames);
  void append(std::span<const float> samples);
  void pull();

  std::optional<RenderError> error_;
  loudness_meter::LoudnessMeter meter_;
  std::vector<float> buffer_;
  std::optional<limiter::TruePeakLimiter> limiter_;
  std::unique_ptr<MixOutput> source_;
  Time start_;
  std::uint64_t total_;
  std::uint64_t pulled_ = 0;
  std::uint64_t delivered_ = 0;
  std::uint64_t skip_ = 0;
  float gain_;
  bool finished_ = false;
};

}  // namespace corvelin::render
