/*
 * Reads a composition's mix as interleaved stereo and measures its loudness, its peaks and how
 * well it follows the planned gains. read_mix() opens a stream and read_stream() pushes its frames
 * into a sink, with silence wherever the mix has none, so a successful read of a finite range
 * delivers exactly the frames asked for. measure() uses such a sink to feed two meters on their
 * own threads. check_gains() builds each track's mix with and without its gains, and
 * follow_gains() hands the difference to GainFollow::compare(). StreamOutput gives out a stream
 * buffer by buffer instead.
 */
#include "media/composition/mix_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "core/editing/audio_levels.h"
#include "core/thread_name.h"
#include "media/composition/built_composition.h"
#include "media/composition/render_context.h"
#include "media/io/sound/audio_stream.h"
#include "media/sound/dsp/magnitude.h"
#include "media/sound/loudness/loudness_meter.h"
#include "media/sound/mix/mix_stream.h"

namespace corvelin::render {

namespace {

namespace audio = av::audio;
using audio::mix::kFlicksPerFrame;
using audio::mix::kMixRate;

constexpr double kRate = static_cast<double>(kMixRate);
constexpr std::int64_t kSilencePiece = 4'800;  // frames of silence handed over at a time
constexpr std::int64_t kMeterBlock = 4'800;    // 100 ms
// Exactly 15 meter blocks, which the block offsets in measure() rely on; the 1.5 s it adds to both
// ends of the read has to agree with this.
constexpr std::int64_t kContext = 72'000;      // 1.5 s read on each side of a measured range
constexpr std::size_t kGainBlock = 480;        // 10 ms
constexpr double kGainBlockSeconds = 0.01;
constexpr int kPlanSamples = 8;  // instants of the plan per gain block
constexpr std::size_t kMostMismatches = 10;

RenderError export_failed(std::string message) {
  if (message.empty()) message = "couldn't read the mix";
  return RenderError{RenderError::ExportFailed{std::move(message)}};
}

// The nearest whole number (halves away from zero), held inside what 64 bits count; 0 for not a number.
std::int64_t rounded(double value) {
  // Converting a value that is not a number, or one beyond 64 bits, to an integer is undefined.
  // The limit of 9.0e18 lies just under 2^63, so infinities fit too.
  if (std::isnan(value)) return 0;
  constexpr double most = 9.0e18;
  return static_cast<std::int64_t>(std::clamp(std::round(value), -most, most));
}

// Does nothing if `up_to` is already reached, so callers may pass a position that lies behind.
// 10,000 frames go out as 4,800, 4,800 and 400.
void deliver_silence(const mix_meter::MixSink& sink, std::int64_t& delivered, std::int64_t up_to) {
  static const std::array<float, 2 * kSilencePiece> silence{};
  while (delivered < up_to) {
    const std::int64_t n = std::min(up_to - delivered, kSilencePiece);
    sink(std::span<const float>(silence.data(), static_cast<std::size_t>(2 * n)));
    delivered += n;
  }
}

// The frame of a read from `from` seconds at which a chunk stamped `time` starts.
std::int64_t placed_at(const audio::MediaTime& time, double from) {
  // A chunk without a usable stamp counts as starting where the read starts.
  if (!time.valid || time.timescale == 0) return 0;
  return rounded((static_cast<double>(time.value) / time.timescale - from) * kRate);
}

// The context with the converted copies of undecodable media in place, as the export prepares them; the warnings
// are of no use to a measurement.
RenderContext prepared(RenderContext context) {
  context.prepare_converted_media();
  return context;
}

// An empty timeline is an error here.
Result<BuiltComposition, RenderError> assembled(const RenderContext& context) {
  std::optional<BuiltComposition> built = context.assembler.build();
  if (!built) return unexpected(RenderError{RenderError::EmptyTimeline{}});
  return std::move(*built);
}

// Each sound lane's gain at time t, if the plan covers it: that of the first covering lane, and whether more than one
// covers it. Instants are asked in increasing order, so each lane keeps a cursor into its pieces.
class PlanReader {
 public:
  // Keeps a reference to the tracks, so they have to outlive the reader.
  explicit PlanReader(const std::vector<audio::mix::MixTrack>& tracks) : tracks_(tracks), cursors_(tracks.size(), 0) {}

  // No gain means that no lane covers the instant, which is not the same as a gain of 0.
  struct Sample {
    std::optional<float> gain;
    bool overlapped = false;
  };

  Sample at(double t) {
    Sample sample;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      const std::vector<GainPiece>& pieces = tracks_[i].gain.pieces;
      // The cursor only moves forward, past pieces that end at or before t. An earlier instant
      // asked later would miss the pieces already passed.
      std::size_t& k = cursors_[i];
      while (k < pieces.size() && pieces[k].end <= t) ++k;
      // A lane whose pieces are used up, or whose next piece starts after t, has no say at this
      // instant.
      if (k == pieces.size() || !(pieces[k].start <= t)) continue;
      if (sample.gain) {
        // The first lane's gain is kept. Cursors of the lanes not looked at stay behind and catch
        // up on a later call.
        sample.overlapped = true;
        break;
      }
      const GainPiece& piece = pieces[k];
      // t lies at or after the start and before the end, so the length is above zero. A piece from
      // 1 s to 3 s that rises from 0 to 1 gives 0.25 at 1.5 s.
      const float along = static_cast<float>((t - piece.start) / (piece.end - piece.start));
      sample.gain = piece.from + (piece.to - piece.from) * along;
    }
    return sample;
  }

 private:
  const std::vector<audio::mix::MixTrack>& tracks_;
  std::vector<std::size_t> cursors_;
};

// A meter fed on a thread of its own with the blocks the reading thread hands over, so that reading the mix and
// metering it overlap. At most kMostWaiting blocks wait; without a thread (none could be started) the blocks are
// metered on the caller's thread as they come.
class MeterThread {
 public:
  // The thread starts in the body, when all members it uses exist. If it can't start, thread_
  // stays unjoinable, which feed() and finish() take as the sign to work without it.
  explicit MeterThread(loudness_meter::LoudnessMeter& meter) : meter_(meter) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
  }
  // A thread still joinable when destroyed would end the program. After an earlier finish() this
  // does nothing.
  ~MeterThread() { finish(); }
  MeterThread(const MeterThread&) = delete;
  MeterThread& operator=(const MeterThread&) = delete;

  // Meters `frames` frames of the interleaved stereo `samples` from frame `first` on.
  void feed(std::shared_ptr<const std::vector<float>> samples, std::size_t first, std::size_t frames) {
    if (!thread_.joinable()) return meter(Piece{std::move(samples), first, frames});
    std::unique_lock lock(mutex_);
    // Makes the reading thread wait when the meter falls behind, which bounds the memory held by
    // waiting blocks.
    room_.wait(lock, [&] { return waiting_.size() < kMostWaiting; });
    waiting_.push_back(Piece{std::move(samples), first, frames});
    ready_.notify_one();
  }

  // Returns once every block handed over is metered; the meter is then the caller's again.
  void finish() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      // Set under the lock so that the worker can't miss it between testing its condition and
      // going to sleep.
      finished_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

 private:
  static constexpr std::size_t kMostWaiting = 32;

  struct Piece {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t first = 0;
    std::size_t frames = 0;
  };

  void meter(const Piece& piece) {
    // `first` counts frames, and each frame has two samples, hence the doubling.
    meter_.process_interleaved_frames(std::span(*piece.samples).subspan(2 * piece.first), piece.frames);
  }

  void run() {
    name_this_thread("corvelin-mix-meter");
    while (true) {
      Piece piece;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !waiting_.empty() || finished_; });
        // Tested after the wait and without regard to finished_, so blocks still waiting when
        // finish() is called are metered before the thread ends.
        if (waiting_.empty()) return;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
      }
      // The lock is released by now, so the reading thread can hand over more while this block is
      // metered.
      room_.notify_one();
      meter(piece);
    }
  }

  // Used by the worker without the lock, so the owner must leave the meter alone until finish()
  // has returned.
  loudness_meter::LoudnessMeter& meter_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<Piece> waiting_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace

// -- Comparing ---------------------------------------------------------------------------------------------------

GainComparison GainFollow::compare(std::span<const std::optional<double>> planned,
                                   std::span<const std::optional<double>> measured, double start, double block,
                                   double tolerance) {
  // Works in three passes: the overall deviations, then a search for a delay, then the stretches
  // where the deviation is over the tolerance. Blocks lacking either value are left out of the
  // deviations.
  GainComparison result;
  const std::size_t count = std::min(planned.size(), measured.size());
  const auto both = [&](std::size_t k) { return planned[k] && measured[k]; };
  const auto deviation = [&](std::size_t k) { return std::fabs(*measured[k] - *planned[k]); };

  double total = 0;
  // With no planned value at all the difference highest - lowest is minus infinity, so the search
  // for a delay is skipped.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (std::size_t k = 0; k < count; ++k) {
    if (planned[k]) {
      lowest = std::min(lowest, *planned[k]);
      highest = std::max(highest, *planned[k]);
    }
    if (!both(k)) continue;
    const double d = deviation(k);
    result.worst_db = result.worst_db ? std::max(*result.worst_db, d) : d;
    total += d;
    ++result.compared;
  }

  // A plan that moves lets a delay show: the measured curve then matches the plan shifted by the delay far better.
  if (count > 0 && result.compared > 0 && highest - lowest >= 3) {
    // Shifts go up to half the curve and at most 50 blocks, which is 0.5 s with blocks of 10 ms.
    const std::ptrdiff_t max_lag = static_cast<std::ptrdiff_t>(std::min<std::size_t>(count / 2, 50));
    const double base = total / static_cast<double>(result.compared);
    std::optional<std::pair<std::ptrdiff_t, double>> best;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(count);
    for (std::ptrdiff_t lag = -max_lag; lag <= max_lag; ++lag) {
      if (lag == 0) continue;
      double sum = 0;
      std::size_t pairs = 0;
      // Pairs measured block m with planned block m - lag, and the bounds keep both inside. With
      // 100 blocks, a lag of 3 runs m from 3 to 99 against planned 0 to 96; a lag of -3 runs m
      // from 0 to 96 against planned 3 to 99.
      for (std::ptrdiff_t m = std::max<std::ptrdiff_t>(0, lag); m < std::min(n, n + lag); ++m) {
        const auto& p = planned[static_cast<std::size_t>(m - lag)];
        const auto& v = measured[static_cast<std::size_t>(m)];
        if (!p || !v) continue;
        sum += std::fabs(*v - *p);
        ++pairs;
      }
      if (pairs == 0) continue;
      const double mean = sum / static_cast<double>(pairs);
      // Means are compared because a larger shift leaves fewer pairs. Between equal means the
      // first found stays.
      if (mean < base && (!best || mean < best->second)) best = std::pair{lag, mean};
    }
    // The shift has to more than halve a deviation that is itself over 0.02 dB. A mean of 1.2 dB
    // that falls to 0.3 dB at lag 3 gives 0.03 s with blocks of 10 ms; a negative result means the
    // mix is early.
    if (base > 0.02 && best && best->second < base * 0.5) result.late_by = static_cast<double>(best->first) * block;
  }

  // Bad blocks up to 0.05 s apart count as one stretch, which is 5 blocks of 10 ms. The minimum of
  // 1 lets neighbours join even when blocks are long.
  const double join = std::max(std::round(0.05 / block), 1.0);
  struct Stretch {
    std::size_t first, last, worst;
  };
  std::optional<Stretch> open;
  // The end is that of the last bad block, hence the + 1. The two values reported are those of the
  // worst block in the stretch.
  const auto close = [&] {
    result.mismatches.push_back({Time::from_seconds(start + block * static_cast<double>(open->first)),
                                 Time::from_seconds(start + block * static_cast<double>(open->last + 1)),
                                 *planned[open->worst], *measured[open->worst]});
  };
  for (std::size_t k = 0; k < count; ++k) {
    // With a join of 5, bad blocks 10, 12 and 20 give two stretches: 12 is 2 after 10 and joins
    // it, while 20 is 8 after 12 and opens a new one.
    if (!both(k) || !(deviation(k) > tolerance)) continue;
    if (open && static_cast<double>(k - open->last) <= join) {
      open->last = k;
      if (deviation(k) > deviation(open->worst)) open->worst = k;
      continue;
    }
    if (open) close();
    open = Stretch{k, k, k};
  }
  // A stretch that runs up to the last bad block has nothing after it to close it.
  if (open) close();
  return result;
}

// -- Pulling the mix for the export ------------------------------------------------------------------------------

StreamOutput::StreamOutput(std::unique_ptr<audio::AudioStream> stream) : stream_(std::move(stream)) {}

StreamOutput::~StreamOutput() = default;

// A stream item is either an error text, a chunk, or something else that means the end, which is
// returned as an empty optional and not as an error.
Result<std::optional<MixBuffer>, RenderError> StreamOutput::next_buffer() {
  audio::StreamItem item = stream_->next();
  if (auto* message = std::get_if<std::string>(&item)) return unexpected(export_failed(std::move(*message)));
  auto* chunk = std::get_if<audio::AudioChunk>(&item);
  if (!chunk) return std::optional<MixBuffer>{};
  MixBuffer buffer;
  if (chunk->time.valid && chunk->time.timescale != 0) {
    // Worked out in floating point, since the product of a stamp and the flicks of a second could
    // pass 64 bits.
    const double flicks = static_cast<double>(chunk->time.value) * Time::per_second / chunk->time.timescale;
    buffer.time = Time{rounded(flicks)};
  }
  buffer.samples = std::move(chunk->samples);
  // Drops samples beyond the chunk's frame count; the min keeps resize() from adding any.
  buffer.samples.resize(std::min<std::size_t>(buffer.samples.size(), 2 * chunk->frames));
  return std::optional<MixBuffer>(std::move(buffer));
}

Result<std::unique_ptr<MixOutput>, RenderError> mix_output(const BuiltComposition& composition, Time start,
                                                           Time duration) {
  // A composition without sound gives a null output and no error, so callers have to test the
  // pointer as well.
  if (composition.sound.empty()) return std::unique_ptr<MixOutput>();
  auto stream = audio::mix::open(composition.sound, start, duration);
  if (!stream) return unexpected(export_failed(std::move(stream).error()));
  return std::unique_ptr<MixOutput>(new StreamOutput(std::move(stream).value()));
}

namespace mix_meter {

// -- Reading -----------------------------------------------------------------------------------------------------

Result<void, RenderError> read_stream(audio::AudioStream& stream, const MixSink& sink, double from,
                                      std::int64_t total) {
  // Counts frames from `from` on, silence included. With 1,000 delivered, a chunk of 500 frames
  // placed at 1,200 is preceded by 200 frames of silence; placed at 900, it loses its first 100
  // and sends 400.
  std::int64_t delivered = 0;
  while (delivered < total) {
    audio::StreamItem item = stream.next();
    if (auto* message = std::get_if<std::string>(&item)) return unexpected(export_failed(std::move(*message)));
    const auto* chunk = std::get_if<audio::AudioChunk>(&item);
    if (!chunk) break;
    // Limited by the samples really held, so the span given to the sink stays inside the chunk.
    const std::int64_t frames =
        static_cast<std::int64_t>(std::min<std::uint64_t>(chunk->frames, chunk->samples.size() / 2));
    const std::int64_t at = placed_at(chunk->time, from);
    // A chunk placed past the end only brings silence up to `total`.
    deliver_silence(sink, delivered, std::min(total, at));
    const std::int64_t dropped = at < delivered ? std::min(frames, delivered - at) : 0;
    // Cuts a chunk that runs past the end. Nothing is left of one that lies wholly in what was
    // already delivered.
    const std::int64_t n = std::min(total - delivered, frames - dropped);
    if (n > 0) {
      sink(std::span<const float>(chunk->samples.data() + 2 * dropped, static_cast<std::size_t>(2 * n)));
      delivered += n;
    }
  }
  // The loop also stops once enough frames are delivered, with the stream perhaps not at its end.
  // If it ended early, silence makes up the rest.
  stream.cancel();
  deliver_silence(sink, delivered, total);
  return {};
}

Result<void, RenderError> read_mix(const BuiltComposition& composition, const MixSink& sink, double from, double to) {
  if (!std::isfinite(from) || !std::isfinite(to)) return {};
  // Taken from the whole range asked for, also where it lies outside the composition.
  const std::int64_t total = rounded((to - from) * kRate);
  if (total <= 0) return {};
  // Only the part inside the composition is opened. For -1.5 s to 3.5 s of a 2 s composition,
  // 240,000 frames are owed: 72,000 of silence, 96,000 from the stream and 72,000 of silence.
  const double first = std::max(from, 0.0), last = std::min(composition.duration.seconds(), to);
  if (!composition.sound.empty() && first < last) {
    // Both ends are rounded to whole frames first, so the times passed on are exact multiples of a
    // frame. A very short range can round to nothing and is then read as silence.
    const std::int64_t start = rounded(first * kRate), end = rounded(last * kRate);
    if (start < end) {
      auto stream =
          audio::mix::open(composition.sound, Time{start * kFlicksPerFrame}, Time{(end - start) * kFlicksPerFrame});
      if (!stream) return unexpected(export_failed(std::move(stream).error()));
      // Passes `from` and not `first`, so that silence fills the part before the composition
      // starts.
      return read_stream(*stream.value(), sink, from, total);
    }
  }
  std::int64_t delivered = 0;
  deliver_silence(sink, delivered, total);
  return {};
}

Result<std::vector<double>, RenderError> block_energies(const BuiltComposition& composition, Time start, Time duration,
                                                        std::size_t block) {
  std::vector<double> energies;
  // A block of no frames would never use up the samples, and the sink's loop would not end.
  if (block == 0) return energies;
  double sum = 0;
  // Kept between calls of the sink, as chunks needn't match blocks: with blocks of 480, a chunk of
  // 1,024 frames completes two and leaves 64 for the next call.
  std::size_t filled = 0;
  const MixSink sink = [&](std::span<const float> samples) {
    while (!samples.empty()) {
      const std::size_t n = std::min(samples.size() / 2, block - filled);
      sum += dsp::sum_of_squares(samples.first(2 * n));
      samples = samples.subspan(2 * n);
      filled += n;
      if (filled == block) {
        energies.push_back(sum);
        sum = 0;
        filled = 0;
      }
    }
  };
  TRY(read_mix(composition, sink, start.seconds(), (start + duration).seconds()));
  // An unfinished last block is left out, so every value is the sum over a full block.
  return energies;
}

// -- Measuring ---------------------------------------------------------------------------------------------------

Result<MixLoudness, RenderError> measure(const RenderContext& context, Time start, Time duration, Time step) {
  // The step is rounded to whole blocks of 100 ms: 0.34 s becomes 3 blocks. Zero, negative and
  // very small steps become 1, so the loop over the points always moves on.
  const double asked_blocks = std::round(static_cast<double>(step.flicks) / Time::per_second / 0.1);
  const std::int64_t step_blocks = asked_blocks >= 1 ? rounded(asked_blocks) : 1;

  const BuiltComposition composition = TRY(assembled(prepared(context)));

  using loudness_meter::LoudnessMeter;
  // The window meter gives the points' block energies; only the range meter's true peak is reported.
  LoudnessMeter window = LoudnessMeter::create(2, kRate, false);
  // Gets only the frames of the range itself, while the window meter also gets the context on both
  // sides.
  LoudnessMeter range = LoudnessMeter::create(2, kRate);
  // Counted from the start of the read, where the range begins after kContext frames.
  const std::int64_t range_end = kContext + audio::mix::mix_frame(duration);
  std::vector<double> peaks;  // of each whole 100 ms block from the start of the read
  float peak = 0;
  std::int64_t read = 0;
  {
    // Declared after the meters they refer to, and in a scope of their own that ends before the
    // results are used.
    MeterThread window_thread(window), range_thread(range);
    const MixSink sink = [&](std::span<const float> samples) {
      const std::int64_t frames = static_cast<std::int64_t>(samples.size() / 2);
      // The sink's samples are only lent for the call, so they are copied once and both threads
      // share that copy.
      auto shared = std::make_shared<const std::vector<float>>(samples.begin(), samples.end());
      // The part of this chunk inside the range. With 70,000 frames read and a chunk of 4,800, a
      // is 72,000 and b 74,800, so 2,800 frames from frame 2,000 on are fed.
      const std::int64_t a = std::max(read, kContext), b = std::min(read + frames, range_end);
      if (a < b) range_thread.feed(shared, static_cast<std::size_t>(a - read), static_cast<std::size_t>(b - a));
      window_thread.feed(std::move(shared), 0, static_cast<std::size_t>(frames));
      for (std::int64_t done = 0; done < frames;) {
        // Blocks are counted from the start of the read, whatever the chunk sizes, so that peaks
        // and the window meter's blocks share their indices.
        const std::int64_t filled = (read + done) % kMeterBlock;
        const std::int64_t n = std::min(frames - done, kMeterBlock - filled);
        peak = std::max(peak, dsp::max_magnitude(samples.subspan(static_cast<std::size_t>(2 * done),
                                                                 static_cast<std::size_t>(2 * n))));
        done += n;
        if (filled + n == kMeterBlock) {
          peaks.push_back(peak);
          peak = 0;
        }
      }
      read += frames;
    };
    // Outside the composition the read gives silence, so block 15 starts at `start` even when that
    // is 0.
    const auto mixed = read_mix(composition, sink, start.seconds() - 1.5, (start + duration).seconds() + 1.5);
    // Both threads have to be done before blocks(), integrated() and peak() are read below.
    window_thread.finish();
    range_thread.finish();
    if (!mixed) return unexpected(mixed.error());
  }

  MixLoudness result;
  result.start = start;
  result.end = start + duration;
  // The step really used, after rounding, which may differ from the one asked for.
  result.step = Time{step_blocks * kMeterBlock * kFlicksPerFrame};
  // Anything not above -70 LUFS, the absolute gate of loudness metering, is reported as no value.
  const auto gated = [](double energy) -> std::optional<double> {
    const double lufs = loudness_meter::loudness_of(energy);
    return lufs > -70 ? std::optional<double>(lufs) : std::nullopt;
  };
  const auto mean = [](std::span<const double> values) {
    double sum = 0;
    for (const double v : values) sum += v;
    return sum / static_cast<double>(values.size());
  };
  const std::vector<double>& blocks = window.blocks();
  // The small addition makes up for rounding: 0.3 / 0.1 comes out just under 3, and floor would
  // lose the point at the end.
  const double last_point = std::floor(static_cast<double>(duration.flicks) / Time::per_second / 0.1 + 1e-9);
  for (std::int64_t w = 0; static_cast<double>(w) <= last_point;) {
    LoudnessPoint point;
    point.time = start + Time{w * kMeterBlock * kFlicksPerFrame};
    const std::size_t at = static_cast<std::size_t>(w);
    // Block w + 15 starts at the point's time.
    if (blocks.size() >= at + 17) point.momentary = gated(mean(std::span(blocks).subspan(at + 13, 4)));
    // Short-term loudness takes 30 blocks, 1.5 s on each side of the point. The momentary value
    // takes blocks w + 13 to w + 16, which is 200 ms on each side.
    if (blocks.size() >= at + 30) point.short_term = gated(mean(std::span(blocks).subspan(at, 30)));
    // The largest sample over the same 400 ms as the momentary value. Silence has no logarithm, so
    // the peak then stays empty.
    if (peaks.size() >= at + 17) {
      const double largest = *std::max_element(peaks.begin() + static_cast<std::ptrdiff_t>(at + 13),
                                               peaks.begin() + static_cast<std::ptrdiff_t>(at + 17));
      if (largest > 0) point.peak = 20 * std::log10(largest);
    }
    result.points.push_back(point);
    if (last_point - static_cast<double>(w) < static_cast<double>(step_blocks)) break;
    w += step_blocks;
  }

  const double integrated = range.integrated();
  const double true_peak = range.peak() > 0 ? 20 * std::log10(range.peak()) : -std::numeric_limits<double>::infinity();
  // Values that aren't finite, such as the peak of pure silence, are left unset.
  if (std::isfinite(integrated)) result.integrated = integrated;
  if (std::isfinite(true_peak)) result.true_peak = true_peak;
  return result;
}

// -- Checking gains ----------------------------------------------------------------------------------------------

Result<GainFollow, RenderError> follow_gains(const BuiltComposition& planned, const BuiltComposition& unity, Time start,
                                             Time duration, double tolerance) {
  // Both mixes are cut into the same 10 ms blocks, so block k is the same stretch of time in each
  // and the ratio of its energies is the gain applied.
  const std::vector<double> heard = TRY(block_energies(planned, start, duration, kGainBlock));
  const std::vector<double> ungained = TRY(block_energies(unity, start, duration, kGainBlock));
  const std::size_t count = std::min(heard.size(), ungained.size());
  std::vector<std::optional<double>> plan(count), measured(count);
  // Both loops below go forward in time, as the reader needs.
  PlanReader reader(planned.sound);
  const double from = start.seconds();
  for (std::size_t k = 0; k < count; ++k) {
    const double t = from + static_cast<double>(k) * kGainBlockSeconds;
    double power = 0;
    bool overlapped = false;
    for (int l = 0; l < kPlanSamples; ++l) {
      // Samples the middle of each eighth of a block: 0.625 ms, 1.875 ms and so on to 9.375 ms.
      const PlanReader::Sample sample = reader.at(t + (l + 0.5) * kGainBlockSeconds / kPlanSamples);
      overlapped = overlapped || sample.overlapped;
      // Squares are averaged because the energies compared are sums of squares. Instants without a
      // gain count as 0, so a block half covered at gain 1 has a power of 0.5, about -3 dB.
      if (sample.gain) power += static_cast<double>(*sample.gain) * *sample.gain;
    }
    // The limit on power below leaves out plans at or under -60 dB. The one on energy is a sum
    // over 960 samples, so 9.6e-6 is a mean square of 1e-8.
    power /= kPlanSamples;
    // Too quiet to judge (the ungained sound under -80 dBFS) or under two gains at once: left out, not reported.
    if (overlapped || !(power > 1e-6) || !(ungained[k] > 9.6e-6)) continue;
    plan[k] = 10 * std::log10(power);
    // A silent block where sound was planned gets -120 dB, a finite value that shows up as a large
    // deviation.
    measured[k] = heard[k] > 0 ? 10 * std::log10(heard[k] / ungained[k]) : -120.0;
  }

  GainComparison comparison = GainFollow::compare(plan, measured, from, kGainBlockSeconds, tolerance);
  GainFollow follow;
  follow.late_by = comparison.late_by;
  follow.worst_db = comparison.worst_db;
  // Only the list is cut, to its first ten; the worst deviation and the delay still cover all
  // blocks.
  if (comparison.mismatches.size() > kMostMismatches) comparison.mismatches.resize(kMostMismatches);
  follow.mismatches = std::move(comparison.mismatches);
  // Blocks turned into seconds: 250 compared blocks are 2.5 s.
  follow.compared = static_cast<double>(comparison.compared) * kGainBlockSeconds;
  return follow;
}

Result<std::vector<GainFollow>, RenderError> check_gains(const RenderContext& context, Time start, Time duration,
                                                         std::span<const std::string> track_ids, double tolerance) {
  std::vector<GainFollow> follows;
  const TrackList& tracks = context.assembler.project.audioTracks;
  for (const std::string& id : track_ids) {
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == id; });
    // Unknown ids are passed over, so the result can be shorter than `track_ids`; match entries by
    // track_id and not by position.
    if (track == tracks.end()) continue;
    // A fresh copy for each track, so that one track's changes don't reach the next.
    RenderContext soloed = context;
    soloed.assembler.project = audio_levels::soloing(context.assembler.project, IdSet{id});
    // Prepared once, after the project is replaced, and used for both builds.
    soloed = prepared(std::move(soloed));
    const BuiltComposition as_planned = TRY(assembled(soloed));
    // The only thing changed between the two builds, so that their mixes differ by the gains under
    // test.
    soloed.assembler.flat_gains = true;
    const BuiltComposition at_unity = TRY(assembled(soloed));
    GainFollow follow = TRY(follow_gains(as_planned, at_unity, start, duration, tolerance));
    follow.track_id = track->id;
    follow.track = track->name;
    follows.push_back(std::move(follow));
  }
  return follows;
}

}  // namespace mix_meter

}  // namespace corvelin::render
