/*
 * Carries microphone chunks to an output with a short, measured delay. A chunk offered to the
 * queue is taken by the monitor loop, passed through the running processor or left raw, and
 * written to the ring, which a device callback or a paced thread drains. Each turn first looks for
 * a new plan and a finished build, so a new processor starts only between chunks. Plan, state and
 * ring have separate mutexes in the shared block, and no path here holds two of them at once.
 * Changing route fades the old sound out and the new one in.
 */
#include "record/feedback/monitor_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "core/realtime/realtime_thread.h"
#include "core/thread_name.h"
#include "record/feedback/monitor.h"
#include "record/sound/wav.h"

namespace corvelin::record::feedback {
namespace {

constexpr std::size_t kInputStamps = 400;
constexpr std::size_t kRatios = 20;
constexpr std::size_t kHops = 100;
constexpr std::size_t kBlock = 64;

template <class T>
void keep_newest(std::deque<T>& list, T value, std::size_t cap) {
  list.push_back(std::move(value));
  while (list.size() > cap) list.pop_front();
}

// Needs a non-empty list. With an even count it takes the upper middle value: of 20 ratios it
// returns sorted[10], so ten slow hops are enough to raise it. strong_order keeps the ordering
// total even if a NaN gets in, which std::sort needs.
double median_ratio(const std::deque<double>& values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  return sorted[sorted.size() / 2];
}

}  // namespace

// The whole line goes out in one call, so lines from different threads don't interleave.
void monitor_line(const std::string& line) { std::fputs(("corvelin-record: " + line + "\n").c_str(), stderr); }

// A full queue refuses the new chunk and keeps the old ones. Closed is tested first, so a closed
// queue never reports full.
ChunkQueue::Offer ChunkQueue::offer(Chunk chunk) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return Offer::closed;
    if (chunks_.size() >= capacity_) return Offer::full;
    chunks_.push_back(std::move(chunk));
  }
  // Notifying after the lock is released lets the woken taker get the mutex at once.
  arrived_.notify_one();
  return Offer::taken;
}

std::optional<Chunk> ChunkQueue::take(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wake-ups and chunks that arrived before the wait began; nullopt
  // means the time ran out with nothing queued.
  if (!arrived_.wait_for(lock, wait, [&] { return !chunks_.empty(); })) return std::nullopt;
  Chunk out = std::move(chunks_.front());
  chunks_.pop_front();
  return out;
}

void ChunkQueue::clear() {
  std::lock_guard lock(mutex_);
  chunks_.clear();
}

void ChunkQueue::close() {
  std::lock_guard lock(mutex_);
  // Setting the flag and emptying the queue under one lock means no chunk can slip in behind the
  // clear.
  closed_ = true;
  chunks_.clear();
}

std::size_t ChunkQueue::size() const {
  std::lock_guard lock(mutex_);
  return chunks_.size();
}

// The fill needed before playing starts: one largest chunk, so the ring can last until the next
// write, plus the lead. Chunks of 480 give 608; chunks of 64 or fewer give 192. It never shrinks,
// because largest_chunk_ only grows.
std::uint64_t Ring::target() const { return std::max<std::uint64_t>(largest_chunk_, 64) + kLead; }

// Moving read_ along with the samples keeps written_ - read_ equal to the number held, which the
// stamps rely on to find their samples.
void Ring::drop_front(std::uint64_t count) {
  count = std::min<std::uint64_t>(count, samples_.size());
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
  read_ += count;
}

// Plays nothing until the ring has reached its target, then hands out samples from the front and
// leaves silence wherever they run out. Stamps already passed are dropped at the end, except the
// newest one at or before read_, which the next latency still needs.
void Ring::pull(std::span<float> out, double now) {
  std::fill(out.begin(), out.end(), 0.0f);
  const std::uint64_t length = out.size();
  frames_ += length;
  const std::uint64_t goal = target();
  std::uint64_t n = samples_.size();
  if (!primed_) {
    if (n < goal) return;
    primed_ = true;
    // Priming discards the oldest excess, so playback starts with exactly the target held, however
    // long the ring was filling.
    drop_front(n - goal);
    n = goal;
  } else if (n > 2 * goal) {
    // Past twice the target the delay is cut at once instead of waiting for the drift window. With
    // a goal of 228 and 564 held, 336 samples go.
    drop_front(n - goal);
    ++skips_;
    n = goal;
  }
  const std::uint64_t c = std::min(n, length);
  if (c > 0) {
    for (auto stamp = stamps_.rbegin(); stamp != stamps_.rend(); ++stamp) {
      // The newest stamp at or before read_ dates the first sample to be played, counting on from
      // the stamp at 48 kHz. A stamp of 10.0 s at index 0, with read_ at 64, gives 10.00133 s;
      // heard at 10.1 s, that is 98.67 ms.
      if (stamp->first > read_) continue;
      const double latency =
          (now - (stamp->second + static_cast<double>(read_ - stamp->first) / kMonitorRate)) * 1000.0;
      keep_newest(latencies_, latency, kLatencies);
      break;
    }
    for (std::uint64_t k = 0; k < c; ++k) {
      float sample = samples_[k];
      // fade_ counts the fade-in samples still to come, so the rise continues across pulls. After
      // 150 of 240 samples it is 90, and the next pull starts at gain 150/240.
      if (fade_ > 0)
        sample *= static_cast<float>(std::min<std::uint64_t>(kFade - std::min(fade_, kFade) + k, kFade)) /
                  static_cast<float>(kFade);
      out[k] = sample;
    }
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(c));
  }
  fade_ = fade_ > c ? fade_ - c : 0;
  read_ += c;
  if (n < length) {
    // Running dry unprimes the ring, so it refills to the target before sounding again and doesn't
    // stutter on each small write. The restart then fades in from silence.
    ++underruns_;
    primed_ = false;
    fade_ = kFade;
  }
  while (stamps_.size() > 1 && stamps_[1].first <= read_) stamps_.pop_front();
  if (primed_) {
    // The fill is sampled after the pull, at its low point. The lowest value over 40 pulls is
    // delay that was never needed in that window, whatever the jitter did.
    const std::uint64_t now_held = samples_.size();
    if (window_pulls_ == 0) {
      window_min_ = now_held;
      window_pulls_ = 1;
    } else {
      window_min_ = std::min(window_min_, now_held);
      if (++window_pulls_ >= kWindow) {
        window_pulls_ = 0;
        if (window_min_ >= kTrimFrom) {
          // Cuts so that the window's lowest point would have been the lead: a minimum of 300
          // drops 172 samples, 161 drops 33, and 160 is left alone.
          drop_front(window_min_ - kLead);
          ++skips_;
        }
      }
    }
  } else {
    window_pulls_ = 0;
  }
}

void Ring::write(std::span<const float> samples, std::optional<double> stamp, std::size_t chunk_length) {
  // Counted before the empty check, because a processor may return nothing for a chunk whose
  // length still sets the rhythm of writes.
  largest_chunk_ = std::max<std::uint64_t>(largest_chunk_, chunk_length);
  if (samples.empty()) return;
  // The stamp is keyed by the index its first sample is about to get, so it must be stored before
  // written_ moves.
  if (stamp) stamps_.emplace_back(written_, *stamp);
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  written_ += samples.size();
}

void Ring::switch_route() {
  const std::size_t n = std::min<std::size_t>(samples_.size(), kFade);
  // The gain reaches exactly zero on the last sample kept: with 100 held it runs from 0.99 down to
  // 0. An empty ring skips the loop, so nothing divides by zero.
  for (std::size_t i = 0; i < n; ++i) samples_[i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(n);
  samples_.resize(n);
  // The dropped tail's indices are used again by the next write, so stamps at or past the new end
  // have to go too.
  written_ = read_ + n;
  while (!stamps_.empty() && stamps_.back().first >= written_) stamps_.pop_back();
}

// One build's answer, handed from the chain thread to the loop.
struct MonitorLoop::Build {
  // Guards result and ended. generation is set before the thread starts and not changed
  // afterwards, so it is read without the lock.
  std::mutex mutex;
  std::optional<Result<std::unique_ptr<MonitorProcessor>, std::string>> result;
  bool ended = false;  // the chain thread is done, with or without a result
  std::uint64_t generation = 0;
};

MonitorLoop::MonitorLoop(std::shared_ptr<MonitorShared> shared, std::shared_ptr<ChunkQueue> queue, ChainFactory factory,
                         MonitorClock clock)
    : shared_(std::move(shared)), queue_(std::move(queue)), factory_(std::move(factory)), clock_(std::move(clock)) {
  if (!clock_) clock_ = host_seconds;
}

// Defined here because destroying the processor and build pointers needs types the header only
// declares.
MonitorLoop::~MonitorLoop() = default;

bool MonitorLoop::running_processor() const { return processor_ != nullptr; }

void MonitorLoop::begin() {
  std::lock_guard lock(shared_->state_mutex);
  shared_->state.mode = MonitorMode::raw;
}

// Two halves of one crossover: the ring fades out what it holds, and fade_ makes feed raise the
// next 240 samples it writes from silence.
void MonitorLoop::switch_route() {
  {
    std::lock_guard lock(shared_->ring_mutex);
    shared_->ring.switch_route();
  }
  fade_ = Ring::kFade;
}

// Reacts only to a changed generation, so whoever edits the plan must also raise that number. The
// raw microphone plays while a new chain is being built.
void MonitorLoop::see_plan() {
  std::uint64_t generation;
  std::optional<VoiceChain> chain;
  bool denoise;
  {
    std::lock_guard lock(shared_->plan_mutex);
    generation = shared_->generation;
    chain = shared_->plan.chain;
    denoise = shared_->plan.denoise;
  }
  if (generation == seen_generation_) return;
  {
    std::lock_guard lock(shared_->state_mutex);
    shared_->state.fell_back.reset();
  }
  // Abandons a build still under way. Its thread holds its own reference, so it can finish and
  // store its answer, which is then freed unseen.
  build_.reset();
  if (!chain) {
    std::lock_guard lock(shared_->state_mutex);
    shared_->state.design = 0;
    shared_->state.denoises = false;
    shared_->state.denoise_skipped = false;
    shared_->state.mode = MonitorMode::raw;
  } else {
    auto build = std::make_shared<Build>();
    build->generation = generation;
    try {
      // The detached thread captures copies and the shared build, nothing of the loop, so the loop
      // may be destroyed while a slow factory is still working.
      std::thread([build, factory = factory_, chain = *chain, denoise] {
        name_this_thread("corvelin-record monitor chain");
        std::optional<Result<std::unique_ptr<MonitorProcessor>, std::string>> made;
        try {
          if (factory) made = factory(chain, denoise);
        } catch (...) {
          // A crash inside the factory is a build that ended without an answer.
        }
        std::lock_guard lock(build->mutex);
        build->result = std::move(made);
        build->ended = true;
      }).detach();
    } catch (const std::system_error&) {
      std::lock_guard lock(build->mutex);
      // A thread that couldn't start is marked as ended without a result, so look_at_build reports
      // it later in the same turn.
      build->ended = true;
    }
    build_ = std::move(build);
    std::lock_guard lock(shared_->state_mutex);
    shared_->state.mode = MonitorMode::loading;
  }
  if (processor_) {
    switch_route();
    processor_.reset();
  }
  seen_generation_ = generation;
  late_ = 0;
  fell_back_ = false;
}

// Never blocks on the factory: until ended is set it returns and the raw route goes on. An error,
// a null processor and a missing answer all end in fell_back.
void MonitorLoop::look_at_build() {
  if (!build_) return;
  std::optional<Result<std::unique_ptr<MonitorProcessor>, std::string>> result;
  {
    std::lock_guard lock(build_->mutex);
    if (!build_->ended) return;
    result = std::move(build_->result);
  }
  const std::uint64_t generation = build_->generation;
  build_.reset();
  if (result && result->has_value()) {
    if (generation != seen_generation_) return;
    std::unique_ptr<MonitorProcessor> processor = std::move(**result);
    if (!processor) {
      // A null processor is treated as no answer and gets the general message below, since there
      // is no error text to show.
      result.reset();
    } else {
      {
        std::lock_guard lock(shared_->state_mutex);
        shared_->state.mode = MonitorMode::chain;
        shared_->state.design = processor->design_delay();
        shared_->state.denoises = processor->denoises();
        shared_->state.denoise_skipped = processor->denoise_skipped();
        shared_->state.hop_ms.clear();
        shared_->state.error.reset();
      }
      switch_route();
      ratios_.clear();
      processor_ = std::move(processor);
      produced_ = 0;
      // Ties the processor's output count, starting at 0, to the input index of the next chunk;
      // feed needs both to date its output.
      start_index_ = input_index_;
      return;
    }
  }
  if (result) {
    const std::string text = result->error();
    monitor_line(fmt::format("the monitor's chain couldn't start ({}); the raw mic plays", text));
    std::lock_guard lock(shared_->state_mutex);
    shared_->state.mode = MonitorMode::fell_back;
    shared_->state.fell_back = fmt::format("The voice chain couldn't start: {}", text);
    shared_->state.error = text;
  } else {
    std::lock_guard lock(shared_->state_mutex);
    shared_->state.mode = MonitorMode::fell_back;
    shared_->state.fell_back = "The voice chain couldn't start: you're hearing the raw mic.";
  }
  fell_back_ = true;
}

void MonitorLoop::fall_back(const std::string& message) {
  monitor_line(message);
  {
    std::lock_guard lock(shared_->state_mutex);
    shared_->state.mode = MonitorMode::fell_back;
    shared_->state.fell_back = message;
  }
  switch_route();
  processor_.reset();
  // The backlog is already late, so it is dropped to let the raw microphone resume near the
  // present.
  queue_->clear();
  fell_back_ = true;
}

void MonitorLoop::turn(std::chrono::milliseconds wait) {
  see_plan();
  look_at_build();
  if (auto chunk = queue_->take(wait)) feed(std::move(*chunk));
}

// Each chunk reaches the ring in some form: processed, or raw when no processor runs or the
// processor fails on it. The overload checks come after the write, so a fallback also fades out
// the samples just written.
void MonitorLoop::feed(Chunk chunk) {
  const std::size_t n = chunk.samples.size();
  keep_newest(input_stamps_, std::make_pair(input_index_, chunk.time), kInputStamps);
  std::optional<double> stamp;
  bool processed = false;
  if (processor_) {
    after_.clear();
    before_.clear();
    const double began = clock_();
    auto done = processor_->process(chunk.samples, after_, before_);
    if (done) {
      const double spent_ms = (clock_() - began) * 1000.0;
      const double chunk_ms = static_cast<double>(std::max<std::size_t>(n, 1)) / kMonitorRate * 1000.0;
      keep_newest(ratios_, spent_ms / chunk_ms, kRatios);
      {
        std::lock_guard lock(shared_->state_mutex);
        keep_newest(shared_->state.hop_ms, spent_ms, kHops);
      }
      const std::uint64_t a = processor_->alignment();
      // Finds which input sample the first output sample came from. With start_index_ 4800,
      // produced_ 480 and an alignment of 480, k is 4800 and its capture time becomes the stamp.
      // Output that would predate input index 0 gets no stamp.
      if (produced_ + start_index_ >= a) {
        const std::uint64_t k = produced_ + start_index_ - a;
        for (auto it = input_stamps_.rbegin(); it != input_stamps_.rend(); ++it) {
          if (it->first > k) continue;
          stamp = it->second + static_cast<double>(k - it->first) / kMonitorRate;
          break;
        }
      }
      // Read once per chunk; the per-sample steps of 1/480 below turn a flip of the switch into a
      // 10 ms glide, clamped so it lands exactly on the target.
      const float target = shared_->before.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
      const std::size_t m = std::min(after_.size(), before_.size());
      output_.resize(m);
      for (std::size_t j = 0; j < m; ++j) {
        if (mix_ < target)
          mix_ = std::min(mix_ + 1.0f / 480.0f, target);
        else if (mix_ > target)
          mix_ = std::max(mix_ - 1.0f / 480.0f, target);
        output_[j] = after_[j] * (1 - mix_) + mix_ * before_[j];
      }
      produced_ += after_.size();
      processed = true;
    } else {
      const std::string text = done.error();
      monitor_line(fmt::format("the monitor's chain failed ({}); the raw mic plays", text));
      {
        std::lock_guard lock(shared_->state_mutex);
        shared_->state.mode = MonitorMode::fell_back;
        shared_->state.fell_back = fmt::format("The voice chain stopped: {}", text);
        shared_->state.error = text;
      }
      // The failing chunk itself isn't lost: processed is still false, so its raw samples are
      // written below, faded in.
      switch_route();
      processor_.reset();
      fell_back_ = true;
    }
  }
  if (!processed) {
    output_.assign(chunk.samples.begin(), chunk.samples.end());
    stamp = chunk.time;
  }
  for (std::size_t i = 0; fade_ > 0 && i < output_.size(); ++i, --fade_)
    output_[i] *= static_cast<float>(Ring::kFade - fade_) / static_cast<float>(Ring::kFade);
  {
    std::lock_guard lock(shared_->ring_mutex);
    shared_->ring.write(output_, stamp, n);
  }
  if (processor_ && !fell_back_) {
    const double now = clock_();
    // Only an unbroken run counts: one chunk within 150 ms sets it back to 0, and 50 late ones in
    // a row trigger the fallback.
    late_ = now - chunk.time > 0.15 ? late_ + 1 : 0;
    // Waits for a full set of 20 ratios, so a slow first hop can't end the chain. A ratio of 0.8
    // means 8 ms of work for a 10 ms hop.
    if (ratios_.size() == kRatios && median_ratio(ratios_) > 0.8) {
      fall_back(fmt::format(
          "The voice chain couldn't keep up (a 10 ms hop takes {:.0f} ms here): you're hearing the raw mic.",
          median_ratio(ratios_) * 10));
    } else if (late_ >= 50) {
      fall_back(fmt::format("The voice chain couldn't keep up ({:.0f} ms behind): you're hearing the raw mic.",
                            (now - chunk.time) * 1000));
    }
  }
  // Moved on only after the chunk's stamp and output are settled, so between chunks it is the
  // index of the next input sample.
  input_index_ += n;
}

void run_chain(std::shared_ptr<MonitorShared> shared, std::shared_ptr<ChunkQueue> queue, ChainFactory factory,
               MonitorClock clock) {
  name_this_thread("corvelin-record monitor");
  realtime::ask_realtime("monitor", 10, 2.5, 7.5);
  {
    // The inner scope destroys the loop and its processor on this thread before the queue is
    // closed. The 20 ms wait bounds how long stop goes unnoticed when no chunks come.
    MonitorLoop loop(shared, queue, std::move(factory), std::move(clock));
    loop.begin();
    while (!shared->stop.load(std::memory_order_acquire)) loop.turn(std::chrono::milliseconds(20));
  }
  queue->close();
}

namespace {

// stdio writes through buffer, so it must outlive the open file. The destructor's body closes the
// file before the members are destroyed.
struct TimeLog {
  std::FILE* file = nullptr;
  std::vector<char> buffer;
  ~TimeLog() {
    if (file) std::fclose(file);
  }
};

void run_seam(const std::shared_ptr<MonitorShared>& shared, std::optional<sound::wav::WavWriter> wav,
              std::unique_ptr<TimeLog> log) {
  name_this_thread("corvelin-record monitor sink");
  realtime::ask_realtime("monitor sink", 1.3333, 0.3333, 1.0);
  std::vector<float> block(kBlock);
  const double step = static_cast<double>(kBlock) / kMonitorRate;
  const double t0 = host_seconds();
  for (std::uint64_t k = 0;; ++k) {
    // Each deadline is computed from t0, so sleep errors don't add up. A late thread skips the
    // wait and runs blocks back to back until it has caught up.
    const double deadline = t0 + static_cast<double>(k) * step;
    bool stopped = shared->stop.load(std::memory_order_acquire);
    while (!stopped) {
      const double left = deadline - host_seconds();
      if (left > 0.0004) {
        // Wakes about 0.3 ms early and yields for the rest, as a sleep may overshoot. With 1.3 ms
        // left it sleeps 1.0 ms.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left - 0.0003, 0.005)));
      } else if (left > 0) {
        std::this_thread::yield();
      } else {
        break;
      }
      stopped = shared->stop.load(std::memory_order_acquire);
    }
    if (stopped) break;
    const double play = std::max(host_seconds(), deadline) + step;
    {
      std::lock_guard lock(shared->ring_mutex);
      // Read before the pull advances it, so each log line pairs a block's first frame index with
      // its play time.
      const std::uint64_t frames = shared->ring.frames();
      shared->ring.pull(block, play);
      if (log) std::fputs(fmt::format("{} {:.6f}\n", frames, play).c_str(), log->file);
    }
    if (wav) (void)wav->write(block);
  }
  if (wav) (void)std::move(*wav).finish(static_cast<std::uint32_t>(kMonitorRate));
  if (log) std::fflush(log->file);
}

}  // namespace

Result<std::thread, std::string> seam_thread(std::shared_ptr<MonitorShared> shared,
                                             std::optional<std::filesystem::path> path) {
  std::optional<sound::wav::WavWriter> wav;
  std::unique_ptr<TimeLog> log;
  if (path) {
    auto made = sound::wav::WavWriter::create(*path, static_cast<std::uint32_t>(kMonitorRate), 1);
    if (!made) return unexpected(fmt::format("{}: {}", path->string(), made.error().message));
    wav.emplace(std::move(*made));
    log = std::make_unique<TimeLog>();
    std::filesystem::path times = *path;
    // Appends to the full name: out.wav gets out.wav.times.
    times += ".times";
    // The e flag opens the file close-on-exec, so child processes don't inherit it.
    log->file = std::fopen(times.c_str(), "we");
    if (!log->file) return unexpected(std::error_code(errno, std::generic_category()).message());
    log->buffer.resize(8192);
    // setvbuf has to come before the first write to the stream.
    std::setvbuf(log->file, log->buffer.data(), _IOFBF, log->buffer.size());
  }
  try {
    // Both captures are moved on into run_seam, which is why the lambda is mutable.
    return std::thread([shared = std::move(shared), wav = std::move(wav), log = std::move(log)]() mutable {
      run_seam(shared, std::move(wav), std::move(log));
    });
  } catch (const std::system_error& e) {
    return unexpected(std::string(e.what()));
  }
}

DeviceRender::DeviceRender(std::shared_ptr<MonitorShared> shared, double rate, std::size_t channels)
    : shared_(std::move(shared)),
      ratio_(rate > 0 ? kMonitorRate / rate : 1.0),
      channels_(std::max<std::size_t>(channels, 1)) {}

std::size_t DeviceRender::wanted(std::size_t frames) const {
  // At 44,100 Hz, 512 frames need 557.28 samples, rounded to 557. The clamp keeps the result at
  // one or more.
  const double w = std::round(ratio_ * static_cast<double>(frames));
  return std::max<std::size_t>(static_cast<std::size_t>(std::clamp(w, 1.0, 1e9)), 1);
}

void DeviceRender::render(float* buffer, std::size_t frames, double time) {
  const std::size_t w = wanted(frames);
  scratch_.resize(w);
  // A device callback must not wait for the monitor loop, so a busy ring costs one buffer of
  // silence and the ring doesn't advance.
  std::unique_lock lock(shared_->ring_mutex, std::try_to_lock);
  if (lock.owns_lock()) {
    shared_->ring.pull(scratch_, time);
    lock.unlock();
  } else {
    std::fill(scratch_.begin(), scratch_.end(), 0.0f);
  }
  for (std::size_t i = 0; i < frames; ++i) {
    // Spreads w samples evenly over the frames: with 557 over 512, frame 256 lands at 278.5,
    // halfway between two samples. The last sample has no right neighbour and is held.
    const double p = static_cast<double>(w) * static_cast<double>(i) / static_cast<double>(frames);
    const auto j = static_cast<std::size_t>(p);
    const float a = j < w ? scratch_[j] : 0.0f;
    const float b = j + 1 < w ? scratch_[j + 1] : a;
    const float sample = a + (b - a) * static_cast<float>(p - static_cast<double>(j));
    for (std::size_t c = 0; c < channels_; ++c) buffer[i * channels_ + c] = sample;
  }
}

}  // namespace corvelin::record::feedback
