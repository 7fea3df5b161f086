/*
 * Measures how loud a mix becomes under several candidate gains, solves for the gain that meets a
 * target, and streams the mastered mix out in chunks. For a measurement, each block of one pass
 * over the mix goes through every Chain, and the resulting gain and loudness pairs are what
 * gain_for_target interpolates. MasterAudio applies the same order of gain, limiter and meter, but
 * pulls its source on demand and counts frames to stay on the grid. Failures travel as RenderError
 * and become ExportError only at the edge of ExportPipeline::measure.
 */
#include "media/export/export_sound.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "media/composition/mix_meter.h"
#include "media/export/export_pipeline.h"

namespace corvelin::render {
namespace export_sound {
namespace {

RenderError export_failed(std::string message) { return {RenderError::ExportFailed{std::move(message)}}; }

// Kept out of line: g++ 12 misreads the inlined move of the nested variants as a read of uninitialised memory.
[[gnu::noinline]] ExportError as_export_error(const RenderError& error) { return ExportError{error}; }

void apply_gain(std::span<float> samples, float gain) {
  if (gain == 1.0f) return;
  for (float& sample : samples) sample *= gain;
}

// One thread per chain, kept for the whole measurement: each block is handed to all of them at once and the
// caller waits until every chain has processed it.
class ChainPool {
 public:
  // The pool borrows the chains: they must outlive it, and their vector must not reallocate while
  // it exists.
  explicit ChainPool(std::span<Chain> chains) : chains_(chains) {}
  ChainPool(const ChainPool&) = delete;
  ChainPool& operator=(const ChainPool&) = delete;

  ~ChainPool() {
    {
      // Setting the flag under the mutex keeps a worker from missing it between testing its
      // condition and going to sleep.
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // False when a thread could not start.
  bool start() {
    try {
      // New threads park at once, since generation_ and their own `seen` both start at 0. If a
      // later one fails to start, those already in threads_ are still joined by the destructor.
      for (std::size_t i = 0; i < chains_.size(); ++i) threads_.emplace_back([this, i] { work(i); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Call only after start() returned true: pending_ counts chains, not threads, so a missing
  // worker would leave the wait below hanging. The block is borrowed, which is sound because no
  // worker still reads it once this returns.
  void process(std::span<const float> block) {
    std::unique_lock lock(mutex_);
    block_ = block;
    pending_ = chains_.size();
    // A counter rather than a flag lets each worker compare it with the last round it saw, so it
    // takes every block exactly once, even after a spurious wakeup.
    ++generation_;
    work_.notify_all();
    done_.wait(lock, [&] { return pending_ == 0; });
  }

 private:
  void work(std::size_t index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    while (true) {
      work_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      const std::span<const float> block = block_;
      // Processing runs unlocked so that the chains work in parallel; each worker touches only the
      // chain at its own index.
      lock.unlock();
      chains_[index].process(block);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::span<Chain> chains_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  // This and the members below are read and written only under mutex_ once the threads run.
  std::span<const float> block_;
  std::uint64_t generation_ = 0;
  std::size_t pending_ = 0;
  bool stopping_ = false;
};

}  // namespace

float gain_factor(double gain_db) {
  // The negated test also sends NaN to 0, which a plain `gain_db <= -96.0` would let through to
  // pow.
  if (!(gain_db > -96.0)) return 0.0f;
  return static_cast<float>(std::pow(10.0, gain_db / 20.0));
}

limiter::TruePeakLimiter export_limiter(double ceiling_db) {
  return limiter::TruePeakLimiter::with(kChannels, kSampleRate, ceiling_db, kLookahead, kRelease);
}

Chain Chain::create(double gain_db, std::optional<double> ceiling_db) {
  std::optional<limiter::TruePeakLimiter> limiter;
  if (ceiling_db) limiter = export_limiter(*ceiling_db);
  return Chain{
      gain_factor(gain_db), std::move(limiter), loudness_meter::LoudnessMeter::create(kChannels, kSampleRate), {}};
}

void Chain::process(std::span<const float> samples) {
  // The input is shared by all chains, so each gains and limits its own copy; assign reuses the
  // capacity left from the previous block.
  scratch_.assign(samples.begin(), samples.end());
  apply_gain(scratch_, gain);
  if (limiter) limiter->process_frames(scratch_, scratch_.size() / limiter->channels());
  meter.process_interleaved_frames(scratch_, scratch_.size() / meter.channels());
}

// Call once, after the last block: the limiter still holds back its look-ahead, and without the
// flush the end of the mix would go unmeasured.
Loudness Chain::finish() {
  if (limiter) {
    const std::vector<float> tail = limiter->flush();
    meter.process_interleaved_frames(tail, tail.size() / meter.channels());
  }
  return loudness_of(meter);
}

Loudness loudness_of(const loudness_meter::LoudnessMeter& meter) {
  const loudness_meter::LoudnessResult result = meter.result();
  return Loudness{result.integrated, result.true_peak, result.range};
}

Result<std::vector<Loudness>, RenderError> measure_mix(MixOutput& mix, double total, std::span<const double> gains_db,
                                                       std::optional<double> ceiling_db,
                                                       const std::function<void(double)>& progress,
                                                       const std::function<bool()>& cancelled) {
  std::vector<Chain> chains;
  chains.reserve(gains_db.size());
  for (const double gain : gains_db) chains.push_back(Chain::create(gain, ceiling_db));

  // Declared after `chains` so that every early return joins the threads before the chains are
  // destroyed. A single chain needs no pool and runs on the calling thread.
  std::optional<ChainPool> pool;
  if (chains.size() > 1) {
    pool.emplace(chains);
    if (!pool->start()) return unexpected(export_failed("couldn't read the mix"));
  }
  double count = 0;
  while (true) {
    auto block = mix.next_buffer();
    if (!block) return unexpected(std::move(block.error()));
    // An empty optional inside a successful result marks the end of the mix, as opposed to an
    // error.
    if (!*block) break;
    const std::span<const float> samples = (*block)->samples;
    if (pool) {
      pool->process(samples);
    } else if (!chains.empty()) {
      chains.front().process(samples);
    }
    count += static_cast<double>(samples.size() / kChannels);
    if (progress) progress(count / total);
    if (cancelled && cancelled()) break;
  }
  // Joins the workers before finish() touches the chains from this thread.
  pool.reset();
  // Asked again because the loop leaves by the same break on cancellation as at the end; partial
  // figures must not pass for a measurement.
  if (cancelled && cancelled()) return unexpected(RenderError{RenderError::ExportCancelled{}});

  std::vector<Loudness> measured;
  measured.reserve(chains.size());
  for (Chain& chain : chains) measured.push_back(chain.finish());
  return measured;
}

std::vector<std::pair<double, double>> paired(std::span<const double> gains_db, std::span<const Loudness> measured) {
  std::vector<std::pair<double, double>> pairs;
  const std::size_t count = std::min(gains_db.size(), measured.size());
  pairs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) pairs.emplace_back(gains_db[i], measured[i].integratedLUFS);
  return pairs;
}

std::vector<double> shifted(std::span<const double> gains_db, double amount) {
  std::vector<double> moved;
  moved.reserve(gains_db.size());
  for (const double gain : gains_db) moved.push_back(std::min(gain + amount, kShiftCap));
  return moved;
}

std::int64_t frames_between(Time from, Time to) {
  const std::int64_t flicks = (to - from).flicks;
  std::int64_t frames = flicks / Time::per_sample_48k;
  const std::int64_t rest = flicks % Time::per_sample_48k;
  // Division truncates toward zero and the remainder keeps the sign of the difference, so -2.5
  // frames gives -2 with half a frame left over, and becomes -3.
  if (2 * (rest < 0 ? -rest : rest) >= Time::per_sample_48k) frames += rest < 0 ? -1 : 1;
  return frames;
}

}  // namespace export_sound

Result<std::vector<Loudness>, ExportError> ExportPipeline::measure(const BuiltComposition& composition, Time start,
                                                                   Time duration, std::span<const double> gains_db,
                                                                   std::optional<double> ceiling_db,
                                                                   const Progress& progress) const {
  auto measured = [&]() -> Result<std::vector<Loudness>, RenderError> {
    if (is_cancelled()) return unexpected(RenderError{RenderError::ExportCancelled{}});
    auto mix = mix_output(composition, start, duration);
    if (!mix) return unexpected(std::move(mix.error()));
    if (!*mix) return unexpected(export_sound::export_failed("couldn't read the mix"));
    // At least one frame, so that an empty duration doesn't make the progress fraction divide by
    // zero.
    const double total = std::max(duration.seconds() * export_sound::kSampleRate, 1.0);
    return export_sound::measure_mix(**mix, total, gains_db, ceiling_db, progress, [this] { return is_cancelled(); });
  }();
  if (!measured) return unexpected(export_sound::as_export_error(measured.error()));
  return std::move(*measured);
}

// Expects pairs of gain and measured loudness in any order. Pairs without a finite loudness are
// ignored, and with none left there is no answer.
std::optional<double> ExportPipeline::gain_for_target(std::span<const std::pair<double, double>> pairs, double target) {
  std::vector<std::pair<double, double>> points;
  for (const auto& pair : pairs) {
    if (std::isfinite(pair.second)) points.push_back(pair);
  }
  if (points.empty()) return std::nullopt;
  // With one point, loudness is taken to follow gain one to one: 0 dB measured at -20 with a
  // target of -14 gives 6 dB.
  if (points.size() == 1) return points[0].first + (target - points[0].second);

  // An insertion sort: stable, and sound even when gains don't compare (NaN), which then keep their order.
  for (std::size_t i = 1; i < points.size(); ++i) {
    for (std::size_t j = i; j > 0 && points[j].first < points[j - 1].first; --j) std::swap(points[j], points[j - 1]);
  }

  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto [g1, l1] = points[i];
    const auto [g2, l2] = points[i + 1];
    if (l1 <= target && target <= l2) {
      // A flat stretch would divide by nearly zero; its lower gain already meets the target.
      if (l2 - l1 <= 1e-9) return g1;
      // Between (0, -20) and (6, -15), a target of -16 gives 0 + 4 * 6 / 5 = 4.8 dB.
      return g1 + (target - l1) * (g2 - g1) / (l2 - l1);
    }
  }

  // No rising segment holds the target, so the line through the two points at the nearer end is
  // extended.
  const bool below = target < points.front().second;
  const auto [g1, l1] = below ? points[0] : points[points.size() - 2];
  const auto [g2, l2] = below ? points[1] : points.back();
  const double span = g2 - g1 <= 1e-9 ? 1e-9 : g2 - g1;
  // The clamp keeps nearly flat or falling measurements from throwing the gain far off or the
  // wrong way. From (0, -20) and (6, -19) the slope of 0.17 becomes 0.3, so a target of -16 gives
  // 6 + 3 / 0.3 = 16 dB instead of 24.
  const double slope = std::clamp((l2 - l1) / span, 0.3, 1.2);
  const auto [g, l] = below ? points[0] : points.back();
  return g + (target - l) / slope;
}

MasterAudio::MasterAudio(std::unique_ptr<MixOutput> source, Time start, std::uint64_t total,
                         std::optional<double> ceiling_db, double gain_db)
    : meter_(loudness_meter::LoudnessMeter::create(export_sound::kChannels, export_sound::kSampleRate)),
      source_(std::move(source)),
      start_(start),
      total_(total),
      gain_(export_sound::gain_factor(gain_db)) {
  if (ceiling_db) {
    limiter_ = export_sound::export_limiter(*ceiling_db);
    skip_ = limiter_->lookahead() + 6;
  }
}

// Defaulted here because the header only forward-declares MixOutput, and destroying the unique_ptr
// needs the complete type.
MasterAudio::MasterAudio(MasterAudio&&) noexcept = default;
MasterAudio& MasterAudio::operator=(MasterAudio&&) noexcept = default;
MasterAudio::~MasterAudio() = default;

std::optional<SoundChunk> MasterAudio::next() {
  constexpr std::size_t channels = export_sound::kChannels;
  while (true) {
    const std::size_t buffered = buffer_.size() / channels;
    if (buffered >= kChunk || finished_) {
      const std::uint64_t left = delivered_ < total_ ? total_ - delivered_ : 0;
      // Only the last chunk can be short: a total of 10,000 frames goes out as 4,800, 4,800 and
      // 400. Frames buffered beyond the total are never delivered.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({buffered, kChunk, left}));
      if (n == 0) return std::nullopt;
      SoundChunk chunk{{buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n * channels)},
                       start_ + Time{static_cast<std::int64_t>(delivered_) * Time::per_sample_48k}};
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n * channels));
      // Metering what is handed out, not what is pulled, makes meter() describe exactly the
      // delivered sound; read it after the last chunk.
      meter_.process_interleaved_frames(chunk.samples, n);
      delivered_ += n;
      return chunk;
    }
    pull();
  }
}

// Takes one step: consume a block, drop the source, pad with silence, or finish. next() repeats it
// until a chunk is ready.
void MasterAudio::pull() {
  constexpr std::size_t channels = export_sound::kChannels;
  if (source_) {
    auto block = source_->next_buffer();
    if (!block) {
      // next() gives no sign of the failure, since later pulls just pad with silence; the caller
      // has to look at error().
      if (!error_) error_ = std::move(block.error());
      source_.reset();
      return;
    }
    if (!*block) {
      source_.reset();
      return;
    }
    std::span<const float> samples = (*block)->samples;
    const std::uint64_t frames = samples.size() / channels;
    const std::int64_t position = export_sound::frames_between(start_, (*block)->time);
    const std::int64_t pulled = static_cast<std::int64_t>(std::min<std::uint64_t>(pulled_, INT64_MAX));
    if (position < pulled) {
      // Frames already covered are cut from an overlapping block: one at 4,700 with 4,800 pulled
      // loses its first 100. A block lying wholly in the past ends up empty and is skipped.
      const std::uint64_t drop = std::min(frames, static_cast<std::uint64_t>(pulled - position));
      samples = samples.subspan(drop * channels);
    } else if (position > pulled) {
      // A gap past the end of the range is never handed out: silence only up to there.
      const std::uint64_t gap = static_cast<std::uint64_t>(position - pulled);
      process_silence(std::min(gap, total_ > pulled_ ? total_ - pulled_ : 0));
    }
    if (!samples.empty()) process(samples.first(samples.size() / channels * channels));
    return;
  }
  if (pulled_ >= total_) {
    // The flush must follow all input, padding included, and finished_ keeps it from running
    // twice.
    if (limiter_) append(limiter_->flush());
    finished_ = true;
    return;
  }
  process_silence(std::min<std::uint64_t>(kChunk, total_ - pulled_));
}

void MasterAudio::process_silence(std::uint64_t frames) {
  while (frames > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(frames, kChunk));
    const std::vector<float> silence(piece * export_sound::kChannels, 0.0f);
    process(silence);
    frames -= piece;
  }
}

void MasterAudio::process(std::span<const float> samples) {
  std::vector<float> block(samples.begin(), samples.end());
  // Counts input frames, ahead of the limiter's delay, because pull() compares it with the
  // positions of source blocks.
  pulled_ += block.size() / export_sound::kChannels;
  export_sound::apply_gain(block, gain_);
  if (limiter_) limiter_->process_frames(block, block.size() / export_sound::kChannels);
  append(block);
}

void MasterAudio::append(std::span<const float> samples) {
  const std::uint64_t frames = samples.size() / export_sound::kChannels;
  // The skip can span several calls: with 250 frames to drop, blocks of 100 lose 100, 100 and then
  // 50.
  const std::uint64_t dropped = std::min(frames, skip_);
  skip_ -= dropped;
  samples = samples.subspan(static_cast<std::size_t>(dropped) * export_sound::kChannels);
  buffer_.insert(buffer_.end(), samples.begin(), samples.end());
}

}  // namespace corvelin::render
