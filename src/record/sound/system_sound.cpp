/*
 * Records the machine's sound through a sound server and hands it to a take's sink. A start asks
 * the server for a capture whose callbacks run into a shared Delivery, where each buffer is turned
 * into floats, folded to stereo and converted to 48 kHz chunks. The output's latency figures
 * travel separately, through a slot the callbacks write and the latency watch reads. A stop ends
 * the server's capture first, then shuts the Delivery, then flushes the converter, so sound handed
 * over during the stop still arrives.
 */
#include "record/sound/system_sound.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>
#include <signal.h>

#include "core/numeric/saturating.h"
#include "record/sound/machine_microphones.h"
#include "record/sound/sample_format.h"
#include "record/take/take_clock.h"

namespace corvelin::record::sound {
namespace {

constexpr std::size_t kMostPlanes = 8;

// Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but may not
// be signalled by us. The pid must be positive because kill takes 0 and negative numbers as groups
// of processes.
bool process_runs(std::int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

// The default output's figures as the server last gave them, read by the latency watch.
struct SystemSoundSource::OutputSlot {
  std::mutex mutex;
  std::optional<DeviceLatency> figures;

  std::optional<DeviceLatency> get() {
    const std::lock_guard lock(mutex);
    return figures;
  }
  void set(std::optional<DeviceLatency> to) {
    const std::lock_guard lock(mutex);
    figures = to;
  }
};

// What one capture's server callbacks share with `stop`.
struct SystemSoundSource::Delivery {
  SoundSink sink;
  std::shared_ptr<DelayWatch> watch;
  std::mutex converter_mutex;
  std::optional<SoundConverter> converter;  // made with the first buffer, made again when the rate changes
  std::atomic<bool> stopped{false};
  std::atomic<bool> ended{false};

  Delivery(SoundSink to, std::shared_ptr<DelayWatch> watching) : sink(std::move(to)), watch(std::move(watching)) {}

  void deliver(const std::vector<SoundChunk>& chunks) const {
    for (const SoundChunk& chunk : chunks) sink.sound(chunk.samples, chunk.time);
  }

  // Buffers without a time, of a format not read here, without a rate or with more planes than a buffer list
  // holds are dropped; the capture goes on.
  void sample(const ServerSound& sound) {
    if (stopped.load() || !sound.time) return;
    const std::optional<SampleFormat> format = sample_format_of(sound.encoding);
    if (!format || sound.planes.size() > kMostPlanes) return;
    const auto rate = saturating_cast<std::uint32_t>(std::round(sound.rate));
    if (rate == 0) return;
    // A channel count of 0 counts as 1, and one too large for 16 bits becomes 65535 rather than
    // wrapping.
    const SoundShape shape{rate, static_cast<std::uint16_t>(std::clamp<std::uint32_t>(sound.channels, 1, 0xFFFF)),
                           sound.planar};
    std::vector<std::vector<float>> planes;
    planes.reserve(sound.planes.size());
    for (const auto plane : sound.planes) planes.push_back(to_f32(*format, plane));
    const std::vector<float> stereo = to_stereo(planes, shape);

    // Held through the delivery too, so the chunks of two callbacks, or of a callback and the last
    // flush, can't interleave.
    const std::lock_guard lock(converter_mutex);
    // A converter is bound to one rate, so the old one's tail goes out before the first chunk at
    // the new rate; without the flush that sound would be lost.
    if (converter && converter->rate() != rate) {
      deliver(converter->flush());
      converter.reset();
    }
    // to_stereo has already folded the channels, so the converter is told 2 whatever the server's
    // buffer had.
    if (!converter) converter.emplace(rate, 2);
    watch->apply(sink);
    deliver(converter->push(stereo, take_time_of_seconds(*sound.time)));
  }

  void stopped_by_itself(const std::string& reason) {
    // The exchange lets just the first notice through, even when two arrive at once.
    if (stopped.load() || ended.exchange(true)) return;
    sink.ended(reason);
  }

  void flush() {
    const std::lock_guard lock(converter_mutex);
    if (converter) deliver(converter->flush());
  }
};

SystemSoundSource::SystemSoundSource(std::optional<std::vector<std::int32_t>> apps, bool excludes_own_audio,
                                     std::shared_ptr<SoundServer> server)
    : apps_(std::move(apps)),
      excludes_own_audio_(excludes_own_audio),
      server_(std::move(server)),
      output_(std::make_shared<OutputSlot>()),
      watch_(std::make_shared<DelayWatch>([output = output_] { return output->get(); }, false)) {}

SystemSoundSource::~SystemSoundSource() { stop(); }

Result<void, std::string> SystemSoundSource::start(SoundSink sink) {
  SoundChoice choice{std::nullopt, excludes_own_audio_};
  if (apps_) {
    std::vector<std::int32_t> running;
    std::copy_if(apps_->begin(), apps_->end(), std::back_inserter(running), process_runs);
    if (running.empty())
      return unexpected(std::string("None of those apps is running, so their sound can't be recorded."));
    choice.apps = std::move(running);
  }

  // Figures left by an earlier capture must not count for this one.
  output_->set(std::nullopt);
  watch_->begin(sink);
  auto delivery = std::make_shared<Delivery>(sink, watch_);
  SystemSoundHandler handler;
  // The handlers share ownership of the Delivery and the slot, so a late callback finds them alive
  // even after this source is gone.
  handler.sample = [delivery](const ServerSound& sound) { delivery->sample(sound); };
  handler.output = [output = output_](std::optional<DeviceLatency> figures) { output->set(figures); };
  handler.stopped = [delivery](const std::string& reason) { delivery->stopped_by_itself(reason); };
  auto capture = server_->capture(choice, std::move(handler));
  if (!capture) {
    const ServerFailure& failure = capture.error();
    return unexpected(failure.no_server ? fmt::format("The system's sound can't be recorded: {}", failure.text)
                                        : fmt::format("The system's sound couldn't be recorded: {}", failure.text));
  }

  std::optional<Running> replaced;
  {
    const std::lock_guard lock(running_mutex_);
    replaced.swap(running_);
    running_ = Running{std::move(*capture), std::move(delivery)};
  }
  // An older capture is let go without a flush, as a fresh start replaces it.
  if (replaced) replaced->delivery->stopped.store(true);
  return {};
}

void SystemSoundSource::stop() {
  std::optional<Running> running;
  {
    const std::lock_guard lock(running_mutex_);
    // Taken out under the lock but stopped outside it; a second stop finds nothing to do.
    running.swap(running_);
  }
  if (!running) return;
  if (auto stopped = running->capture->stop(); !stopped)
    std::fputs(fmt::format("corvelin-record: {}\n", stopped.error()).c_str(), stderr);
  running->delivery->stopped.store(true);
  running->delivery->flush();
}

std::vector<InputDevice> input_devices() { return machine_microphones()->input_devices(); }

std::optional<OutputFacts> default_output_facts() { return pulse_sound_server()->default_output_facts(); }

}  // namespace corvelin::record::sound
