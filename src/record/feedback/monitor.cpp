/*
 * Starts, feeds, steers, reports on and stops the live playback of the microphone. `start` opens
 * the output first and then launches the thread that runs the voice chain; `tap` gives the
 * microphone feed a callback that mixes to mono and queues chunks for that thread. The callbacks
 * and threads hold shared pointers to the queue and the shared record and never to the `Monitor`,
 * which can therefore be moved while they run. `set_plan` and `set_before` only change that
 * record, `report` reads it, and `halt` sets its stop flag before joining.
 */
#include "record/feedback/monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "core/json/utf8.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"
#include "media/live_voice/live_voice_chain.h"
#include "media/playback/audio_output.h"
#include "record/sound/system_sound.h"

namespace corvelin::record::feedback {
namespace {

constexpr std::size_t kChunkQueue = 32;
constexpr std::size_t kMonitorBufferFrames = 64;

// `none` leaves the switch for the general sentence. Without a `default`, the compiler can warn
// when a new kind isn't handled.
std::string open_failure_text(const playback::OutputFailure& failure) {
  switch (failure.kind) {
    case playback::OutputFailure::Kind::no_format:
      return fmt::format("The sound output has no format to play in ({}).", failure.text);
    case playback::OutputFailure::Kind::refused:
      return fmt::format("The sound output wouldn't open ({}).", failure.text);
    case playback::OutputFailure::Kind::none: break;
  }
  return "There's no sound output to hear yourself on.";
}

// An unset variable and one that isn't valid UTF-8 both give none, while a blank one gives an
// empty string, which callers have to tell apart. The text is copied because a later change to the
// environment may overwrite what `getenv` points to.
std::optional<std::string> monitor_env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !utf8::is_valid(value)) return std::nullopt;
  return std::string(trim_whitespace_and_newlines(value));
}

// Presence alone counts: a variable set to nothing or to "0" is still present.
bool env_present(const char* name) { return std::getenv(name) != nullptr; }

// Adapts the live chain to the interface the chain thread works with, so `start` can be given a
// factory for another processor. Errors cross this boundary as text.
class LiveChainProcessor final : public MonitorProcessor {
 public:
  explicit LiveChainProcessor(render::live_voice::LiveVoiceChain chain) : chain_(std::move(chain)) {}
  Result<void, std::string> process(std::span<const float> input, std::vector<float>& after,
                                    std::vector<float>& before) override {
    auto done = chain_.process(input, after, before);
    if (!done) return unexpected(done.error().text());
    return {};
  }
  std::uint64_t alignment() const override { return chain_.alignment(); }
  std::uint64_t design_delay() const override { return chain_.design_delay(); }
  bool denoises() const override { return chain_.denoises(); }
  bool denoise_skipped() const override { return chain_.denoise_skipped(); }

 private:
  render::live_voice::LiveVoiceChain chain_;
};

// Takes a copy, as it has to sort. `strong_order` also places NaN, where a plain `<` would break
// the ordering `std::sort` requires. The list must not be empty; with an even count the upper
// middle value is taken, so 1, 2, 3, 4 gives 3.
double median_hop(std::vector<double> values) {
  std::sort(values.begin(), values.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  return values[values.size() / 2];
}

}  // namespace

// A local static is initialised on first use, safely across threads, and gives the whole process
// one counter.
std::atomic<std::uint64_t>& device_opens() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

std::atomic<std::uint64_t>& monitor_starts() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

// Dropping `denoise` together with an idle chain makes all raw plans equal, so `set_plan` sees no
// change between them.
MonitorPlan MonitorPlan::through(const VoiceChain& chain, bool denoise) {
  if (chain.processes()) return MonitorPlan{chain, denoise};
  return MonitorPlan{};
}

std::filesystem::path numbered(const std::filesystem::path& path) {
  // `fetch_add` returns the value before the addition, hence the + 1. Being atomic, it can't give
  // two callers the same number. Each call uses one up, even if the file is never opened.
  const std::uint64_t n = monitor_starts().fetch_add(1) + 1;
  if (n == 1) return path;
  const std::string stem = utf8::lossy(path.stem().string());
  std::string extension = utf8::lossy(path.extension().string());
  // `extension` keeps its dot and the format below adds one. A name ending in a bare dot is left
  // with no extension and gets "wav".
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  if (extension.empty()) extension = "wav";
  // As the second call, "out/mic.flac" becomes "out/mic-2.flac" and "out/mic" becomes
  // "out/mic-2.wav".
  return path.parent_path() / fmt::format("{}-{}.{}", stem, n, extension);
}

MonitorOutput MonitorOutput::from_environment() {
  // A blank value counts as unset, so it never becomes a file with an empty name.
  if (auto sink = monitor_env_text("CORVELIN_MONITOR_SINK"); sink && !sink->empty()) {
    if (*sink == "count") return MonitorOutput{monitor_output::SinkCount{}};
    return MonitorOutput{monitor_output::SinkFile{numbered(*sink)}};
  }
  if (env_present("CORVELIN_VIEWER_NO_OUTPUT")) return MonitorOutput{monitor_output::SinkCount{}};
  return MonitorOutput{monitor_output::Device{}};
}

std::string MonitorOutput::describe() const {
  if (std::holds_alternative<monitor_output::Device>(kind)) return "device";
  if (const auto* file = std::get_if<monitor_output::SinkFile>(&kind))
    return "sink " + utf8::lossy(file->path.string());
  return "sink count";
}

std::string_view mode_word(MonitorMode mode) {
  switch (mode) {
    case MonitorMode::loading: return "loading";
    case MonitorMode::chain: return "chain";
    case MonitorMode::fell_back: return "fell-back";
    case MonitorMode::raw:
    case MonitorMode::unstarted: break;
  }
  return "raw";
}

// Absent numbers show as "-", while an absent reason or error shows as a quoted empty text, the
// same as one that is present but empty.
std::string MonitorReport::describe() const {
  const std::string delay_text =
      delay ? fmt::format("median {:.1f}ms worst {:.1f}ms", delay->first, delay->second) : std::string("-");
  const std::string hop_text = chain_hop_ms ? fmt::format("{:.2f}ms", *chain_hop_ms) : std::string("-");
  const std::string_view denoise = denoises ? "on" : denoise_skipped ? "kept-off" : "-";
  return fmt::format(
      "output {} mode {} before {} delay {} design {:.1f}ms chain-hop {} denoise {} underruns {} drops {} skips {} "
      "fell-back {} frames {} error {}",
      output, mode_word(mode), before ? "true" : "false", delay_text, design_ms, hop_text, denoise, underruns, drops,
      skips, debug_quoted(fell_back.value_or("")), frames, debug_quoted(error.value_or("")));
}

ChainFactory voice_chain_factory() {
  return [](const VoiceChain& chain, bool denoise) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
    using render::live_voice::LiveVoiceChain;
    std::optional<deep_filter::DeepFilterNet> model;
    // The model is loaded only if denoising is planned and the chain wants it. A failed load fails
    // the whole factory instead of yielding a chain that quietly skips denoising.
    if (denoise && LiveVoiceChain::wants_model(chain)) {
      auto loaded = LiveVoiceChain::load_model();
      if (!loaded) return unexpected(loaded.error().text());
      model.emplace(std::move(*loaded));
    }
    return std::make_unique<LiveChainProcessor>(LiveVoiceChain::make(chain, std::move(model)));
  };
}

Result<Monitor, std::string> Monitor::start(MonitorOutput output, MonitorPlan plan, ChainFactory factory,
                                            MonitorDevices devices) {
  Monitor monitor;
  monitor.sender_ = std::make_shared<ChunkQueue>(kChunkQueue);
  monitor.shared_ = std::make_shared<MonitorShared>();
  monitor.shared_->plan = std::move(plan);
  monitor.output_ = output;
  auto& shared = monitor.shared_;

  if (std::holds_alternative<monitor_output::Device>(output.kind)) {
    // Tested before the counter is raised or a device is looked up, so a refused start leaves no
    // trace in `device_opens`.
    if (env_present("CORVELIN_VIEWER_NO_OUTPUT"))
      return unexpected(std::string("CORVELIN_VIEWER_NO_OUTPUT is set: no output is opened"));
    std::shared_ptr<playback::AudioDevice> device = devices.device ? devices.device : playback::system_output_device();
    // Counted before the attempt, so an open that fails is included.
    device_opens().fetch_add(1);
    // The voice is heard as it is spoken only with a small buffer: 64 frames, where the device allows it.
    playback::OutputRequest request;
    request.name = "Hear yourself";
    request.buffer_frames = kMonitorBufferFrames;
    auto opened = device->open(
        request,
        [&shared](const playback::OutputFormat& format) -> playback::RenderBuffer {
          // Built inside the callback because the rate and channel count arrive with the format
          // the stream will use.
          auto render = std::make_shared<DeviceRender>(shared, format.rate, format.channels);
          // The copied pointer keeps the renderer alive for as long as the stream holds this
          // function.
          return [render](float* buffer, std::size_t frames, double time) { render->render(buffer, frames, time); };
        },
        [](const std::string& message) { monitor_line(fmt::format("the monitor's output: {}", message)); });
    if (!opened) return unexpected(open_failure_text(opened.error()));
    if (auto started = opened->stream->start(); !started)
      return unexpected(fmt::format("The sound output wouldn't play ({}).", started.error()));
    monitor_line(fmt::format("the monitor plays to {}", opened->device));
    monitor.sink_.emplace(DeviceSink{std::move(opened->stream), opened->device});
  } else {
    std::optional<std::filesystem::path> path;
    if (const auto* file = std::get_if<monitor_output::SinkFile>(&output.kind)) path = file->path;
    // Without a path the seam only counts; with one it writes the file.
    auto seam = seam_thread(shared, std::move(path));
    if (!seam) return unexpected(std::move(seam).error());
    monitor.sink_.emplace(std::move(*seam));
  }

  try {
    // `mutable` allows the captured factory and clock to be moved on into `run_chain`. A thread
    // the system can't create throws, and the handler turns that into an error result.
    monitor.thread_.emplace(
        [shared, queue = monitor.sender_, factory = std::move(factory), clock = std::move(devices.clock)]() mutable {
          run_chain(shared, queue, std::move(factory), std::move(clock));
        });
  } catch (const std::system_error& e) {
    // The output is already running at this point and has to be stopped before the error is
    // returned.
    monitor.halt();
    return unexpected(std::string(e.what()));
  }
  return monitor;
}

// The move leaves the source's `shared_` null, so its destructor's `halt` returns at once and
// doesn't disturb the threads now owned by the new object.
Monitor::Monitor(Monitor&&) noexcept = default;

Monitor& Monitor::operator=(Monitor&& other) noexcept {
  if (this != &other) {
    // The old threads must be joined first: assigning over a joinable `std::thread` ends the
    // process.
    halt();
    sender_ = std::move(other.sender_);
    sink_ = std::move(other.sink_);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly here and
    // for the thread below.
    other.sink_.reset();
    output_ = std::move(other.output_);
    shared_ = std::move(other.shared_);
    thread_ = std::move(other.thread_);
    other.thread_.reset();
  }
  return *this;
}

Monitor::~Monitor() { halt(); }

// The callback owns its pointers and may outlive the monitor. One taken from a moved-from monitor
// finds them null and does nothing.
Monitor::Tap Monitor::tap() const {
  return [queue = sender_, shared = shared_](std::span<const float> samples, Time time) {
    if (!queue || !shared) return;
    Chunk chunk;
    const std::size_t n = samples.size() / 2;
    chunk.samples.resize(n);
    // Averages left and right, so 0.5 and 0.1 become 0.3 and the mix can't exceed the louder side.
    // A trailing odd sample is left out by the integer division above.
    for (std::size_t i = 0; i < n; ++i) chunk.samples[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5f;
    // There are 705,600,000 flicks in a second, so 352,800,000 become 0.5.
    chunk.time = static_cast<double>(time.flicks) / 705'600'000.0;
    if (queue->offer(std::move(chunk)) == ChunkQueue::Offer::full) shared->drops.fetch_add(1);
  };
}

void Monitor::set_plan(MonitorPlan plan) {
  if (!shared_) return;
  std::lock_guard lock(shared_->plan_mutex);
  // An equal plan keeps its generation, so setting the same plan again doesn't look like a change.
  // Both fields change under one lock, so a reader holding it sees a matching pair.
  if (plan == shared_->plan) return;
  ++shared_->generation;
  shared_->plan = std::move(plan);
}

void Monitor::set_before(bool before) {
  // Relaxed is enough, since no other data is published through this flag.
  if (shared_) shared_->before.store(before, std::memory_order_relaxed);
}

std::uint64_t Monitor::generation() const {
  std::lock_guard lock(shared_->plan_mutex);
  return shared_->generation;
}

// Holds both locks so the ring's and the state's figures belong to the same moment. The monitor
// must not have been moved from, but a halted one can still report.
MonitorReport Monitor::report() const {
  MonitorReport r;
  std::lock_guard ring_lock(shared_->ring_mutex);
  std::lock_guard state_lock(shared_->state_mutex);
  const Ring& ring = shared_->ring;
  const MonitorState& state = shared_->state;
  if (!ring.latencies_ms().empty()) {
    std::vector<double> sorted(ring.latencies_ms().begin(), ring.latencies_ms().end());
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    // Latencies of 12, 9 and 30 ms sort to 9, 12, 30: median 12, worst 30.
    r.delay = std::make_pair(sorted[sorted.size() / 2], sorted.back());
  }
  if (!state.hop_ms.empty()) r.chain_hop_ms = median_hop({state.hop_ms.begin(), state.hop_ms.end()});
  // After `halt` there is no sink, so the device's name is gone and the output reads just
  // "device".
  const DeviceSink* device = sink_ ? std::get_if<DeviceSink>(&*sink_) : nullptr;
  if (std::holds_alternative<monitor_output::Device>(output_.kind) && device)
    r.output = fmt::format("device {}", device->name);
  else
    r.output = output_.describe();
  r.mode = state.mode == MonitorMode::unstarted ? MonitorMode::raw : state.mode;
  r.before = shared_->before.load(std::memory_order_relaxed);
  r.design_ms = static_cast<double>(state.design) / kMonitorRate * 1000.0;
  r.denoises = state.denoises;
  r.denoise_skipped = state.denoise_skipped;
  r.fell_back = state.fell_back;
  r.error = state.error;
  r.underruns = ring.underruns();
  r.skips = ring.skips();
  r.frames = ring.frames();
  r.drops = shared_->drops.load();
  return r;
}

void Monitor::halt() {
  if (!shared_) return;
  // Must come before the joins, which would otherwise wait on threads that were never told to end.
  shared_->stop.store(true, std::memory_order_release);
  if (sink_) {
    // Moved into a local, so `sink_` is empty for a second call and a device stream is destroyed
    // at the end of this block, before the chain thread is joined.
    MonitorSink sink = std::move(*sink_);
    sink_.reset();
    if (auto* seam = std::get_if<std::thread>(&sink); seam && seam->joinable()) seam->join();
    // A device stream closes with its owner, which stops its callback.
  }
  if (thread_) {
    if (thread_->joinable()) thread_->join();
    thread_.reset();
  }
}

std::optional<std::pair<std::string, bool>> default_output() {
  // Looked up first, so a made-up answer holds even when output is switched off. Other values fall
  // through to the checks below.
  if (auto made_up = monitor_env_text("CORVELIN_MONITOR_OUTPUT")) {
    if (*made_up == "headphones") return std::make_pair(std::string("Headphones (made up)"), false);
    if (*made_up == "speakers") return std::make_pair(std::string("Built-in Speakers (made up)"), true);
  }
  if (env_present("CORVELIN_VIEWER_NO_OUTPUT")) return std::nullopt;
  auto facts = sound::default_output_facts();
  if (!facts) return std::nullopt;
  return std::make_pair(facts->name, facts->speakers);
}

}  // namespace corvelin::record::feedback
