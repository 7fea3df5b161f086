#include "record/sound/pulse_microphones.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/host_clock.h"
#include "media/playback/pulse_connection.h"
#include "record/sound/steady_stamps.h"

namespace corvelin::record::sound {

using playback::PulseConnection;
namespace {

constexpr std::string_view kMicClientName = "Nimbrello";
constexpr const char* kMicStreamName = "Nimbrello Microphone";
// The server hands the sound over in fragments of about this long, in bursts of a few at a time.
constexpr pa_usec_t kMicFragment = 20'000;
// A fragment measured to start this far (in seconds) from where the one before it ended is a real jump.
constexpr double kMicStray = 0.1;
// A microphone is one voice: the server folds the source's channels into one (averaging them, so a sound in the
// middle keeps its level), and the voice goes to both sides of the take's stereo at -3 dB, the pan law that the
// camera movie's one channel, their sum over the square root of 2, undoes: the movie holds the source at its
// own level, as the sound library's plugin gave it before.
constexpr float kMiddle = 0.70710677f;

struct SourceEntry {
  std::uint32_t index = PA_INVALID_INDEX;
  std::string name;
  std::string description;
  pa_sample_spec spec{};
};

SourceEntry source_entry(const pa_source_info& info) {
  SourceEntry source;
  source.index = info.index;
  source.name = info.name ? info.name : "";
  source.description = info.description ? info.description : "";
  source.spec = info.sample_spec;
  return source;
}

// The source's name in an id of ours; none for an id of another side.
std::optional<std::string> source_name(std::string_view id) {
  if (!id.starts_with(kPulseSourcePrefix) || id.size() == kPulseSourcePrefix.size()) return std::nullopt;
  return std::string(id.substr(kPulseSourcePrefix.size()));
}

std::string source_id(const std::string& name) { return std::string(kPulseSourcePrefix) + name; }

// What one connection reads of the server: every source and the default one's name. Under no lock.
struct ServerReading {
  std::vector<SourceEntry> sources;
  std::string default_name;
};

Result<ServerReading, ServerFailure> read_sources() {
  auto connection = PulseConnection::open(kMicClientName);
  if (!connection) return unexpected(ServerFailure{true, std::move(connection.error())});
  PulseConnection& server = **connection;
  struct Query {
    PulseConnection* connection = nullptr;
    ServerReading reading;
  } query{&server, {}};
  const PulseConnection::Locked lock(server);
  const std::optional<PulseConnection::Defaults> defaults = server.defaults();
  if (defaults) query.reading.default_name = defaults->source;
  const bool listed = defaults && server.wait(pa_context_get_source_info_list(
                                      server.context(),
                                      [](pa_context*, const pa_source_info* info, int eol, void* data) {
                                        auto& q = *static_cast<Query*>(data);
                                        if (eol == 0 && info) q.reading.sources.push_back(source_entry(*info));
                                        if (eol != 0) q.connection->wake();
                                      },
                                      &query));
  if (!listed) return unexpected(ServerFailure{false, server.error_text()});
  return std::move(query.reading);
}

std::optional<SourceEntry> find_source(const std::string& id) {
  const std::optional<std::string> name = source_name(id);
  if (!name) return std::nullopt;
  auto reading = read_sources();
  if (!reading) return std::nullopt;
  for (SourceEntry& source : reading->sources)
    if (source.name == *name) return std::move(source);
  return std::nullopt;
}

// One record stream from one source, on a connection of its own. Callbacks run on the connection's loop thread
// with the loop locked; the stream's life (connect, cork, disconnect) is driven from the caller's thread under
// the same lock.
class PulseInput final : public InputStream {
 public:
  PulseInput(std::unique_ptr<PulseConnection> connection, SourceEntry source, InputConfig config,
             InputCallbacks callbacks)
      : connection_(std::move(connection)),
        source_(std::move(source)),
        callbacks_(std::move(callbacks)),
        spec_{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(std::lround(config.rate)), 1},
        frame_bytes_(sizeof(float)),
        stamps_(std::llround(config.rate * kMicStray)) {
    figures_.rate = spec_.rate;
    figures_.device = source_.index;
    figures_.input = true;
  }

  ~PulseInput() override {
    {
      const PulseConnection::Locked lock(*connection_);
      release();
    }
    connection_->stop_loop();
  }

  Result<void, std::string> play() override {
    const PulseConnection::Locked lock(*connection_);
    if (stream_) {
      // Only corked by a pause: the same stream goes on.
      stopping_ = false;
      if (!connection_->wait(pa_stream_cork(stream_, 0, &on_done, this))) return unexpected(connection_->error_text());
      return {};
    }
    stream_ = pa_stream_new(connection_->context(), kMicStreamName, &spec_, nullptr);
    if (!stream_) return unexpected(connection_->error_text());
    pa_stream_set_read_callback(stream_, &on_read, this);
    pa_stream_set_state_callback(stream_, &on_state, this);
    pa_stream_set_overflow_callback(stream_, &on_overflow, this);
    pa_context_set_state_callback(connection_->context(), &on_context_state, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kMicFragment, &spec_));
    // The source asked for and no other: the server must not move the stream to whatever is the default later.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    stopping_ = false;
    if (pa_stream_connect_record(stream_, source_.name.c_str(), &attributes, flags) < 0) {
      std::string text = connection_->error_text();
      release();
      return unexpected(std::move(text));
    }
    const bool settled = connection_->wait([&] { return pa_stream_get_state(stream_) != PA_STREAM_CREATING; });
    if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
      std::string text =
          settled ? connection_->error_text() : std::string("the sound server didn't answer within 10 s");
      release();
      return unexpected(std::move(text));
    }
    measure_latency();
    return {};
  }

  void pause() override {
    const PulseConnection::Locked lock(*connection_);
    stopping_ = true;
    if (stream_) (void)connection_->wait(pa_stream_cork(stream_, 1, &on_done, this));
  }

  // Read by the latency watch on the loop's thread, with the loop locked as `measure_latency` has it.
  std::optional<DeviceLatency> latency() override { return figures_; }

 private:
  // Under the loop's lock. How long a frame takes from the source to this stream, as the stream now connected
  // has the source set up: a fragment's time is already when it reached the stream, so this is all that is left.
  // A monitor's frames reach it before its output plays them, which the output's own latency takes off. Read
  // once, so a take hears the figure once; none read counts as none.
  void measure_latency() {
    if (!connection_->wait(pa_stream_update_timing_info(stream_, &on_done, this))) return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing) return;
    const double usec = double(timing->source_usec) + double(timing->transport_usec) - double(timing->sink_usec);
    const double frames = std::clamp(usec * spec_.rate / 1e6, 0.0, double(0xFFFF'FFFFu));
    figures_.device_latency = static_cast<std::uint32_t>(std::llround(frames));
  }

  void release() {
    stopping_ = true;
    pa_context_set_state_callback(connection_->context(), nullptr, nullptr);
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  void lost(const char* text) {
    if (stopping_ || ended_.exchange(true)) return;
    if (callbacks_.trouble) callbacks_.trouble({false, text});
  }

  static void on_done(pa_stream*, int, void* self) { static_cast<PulseInput*>(self)->connection_->wake(); }

  static void on_state(pa_stream* stream, void* self) {
    auto& input = *static_cast<PulseInput*>(self);
    input.connection_->wake();
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
      input.lost(pa_strerror(pa_context_errno(input.connection_->context())));
  }

  static void on_context_state(pa_context* context, void* self) {
    auto& input = *static_cast<PulseInput*>(self);
    input.connection_->wake();
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) input.lost(pa_strerror(pa_context_errno(context)));
  }

  static void on_overflow(pa_stream*, void* self) {
    auto& input = *static_cast<PulseInput*>(self);
    if (input.callbacks_.trouble) input.callbacks_.trouble({true, "input overflow"});
  }

  // A fragment's first frame reached the stream as long ago as the sound still waiting in it, this fragment
  // included, lasts; the source's own latency reaches the sink through the watch. As the server hands over
  // bursts, that measure scatters by a fragment or two: fragments are laid end to end while they stray less
  // than 100 ms from there.
  static void on_read(pa_stream* stream, std::size_t, void* self) {
    auto& input = *static_cast<PulseInput*>(self);
    if (input.stopping_) return;
    const double bytes_per_second = double(input.frame_bytes_) * input.spec_.rate;
    for (;;) {
      const std::size_t waiting = pa_stream_readable_size(stream);
      if (waiting == 0 || waiting == static_cast<std::size_t>(-1)) break;
      const void* bytes = nullptr;
      std::size_t length = 0;
      if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) break;
      const std::size_t frames = length / input.frame_bytes_;
      if (bytes && frames > 0 && input.callbacks_.data) {
        const double measured = host_seconds() - double(waiting) / bytes_per_second;
        const std::int64_t first =
            input.stamps_.place(std::llround(measured * input.spec_.rate), static_cast<std::int64_t>(frames));
        const auto* voice = static_cast<const float*>(bytes);
        input.both_sides_.resize(frames * 2);
        for (std::size_t i = 0; i < frames; ++i)
          input.both_sides_[2 * i] = input.both_sides_[2 * i + 1] = voice[i] * kMiddle;
        input.callbacks_.data(
            {reinterpret_cast<const std::uint8_t*>(input.both_sides_.data()), frames * 2 * sizeof(float)},
            double(first) / input.spec_.rate);
      }
      pa_stream_drop(stream);
    }
  }

  std::unique_ptr<PulseConnection> connection_;
  SourceEntry source_;
  InputCallbacks callbacks_;
  pa_sample_spec spec_;  // what the server sends: one channel
  std::size_t frame_bytes_;
  std::vector<float> both_sides_;  // the stereo handed on, made again for each fragment
  SteadyStamps stamps_;
  DeviceLatency figures_;
  pa_stream* stream_ = nullptr;
  bool stopping_ = false;
  std::atomic<bool> ended_{false};
};

}  // namespace

Result<PulseSources, ServerFailure> PulseMicrophones::sources() {
  auto reading = read_sources();
  if (!reading) return unexpected(std::move(reading.error()));
  PulseSources listed;
  for (SourceEntry& source : reading->sources) {
    if (source.name == reading->default_name) listed.default_id = source_id(source.name);
    listed.devices.push_back({std::move(source.description), source_id(source.name), source.index});
  }
  return listed;
}

std::vector<InputDevice> PulseMicrophones::input_devices() {
  auto listed = sources();
  return listed ? std::move(listed->devices) : std::vector<InputDevice>{};
}

std::optional<std::string> PulseMicrophones::default_input() {
  auto listed = sources();
  return listed ? listed->default_id : std::nullopt;
}

bool PulseMicrophones::can_record(const std::string& id) { return find_source(id).has_value(); }

Result<InputConfig, std::string> PulseMicrophones::default_config(const std::string& id) {
  const std::optional<SourceEntry> source = find_source(id);
  if (!source) return unexpected(std::string("the sound server has no such source"));
  InputConfig config;
  config.format = SampleFormat::f32;
  config.format_name = "32-bit float";
  config.rate = source->spec.rate;
  config.channels = 2;  // the voice, both sides of the middle
  return config;
}

Result<std::unique_ptr<InputStream>, std::string> PulseMicrophones::open(const std::string& id,
                                                                         const InputConfig& config,
                                                                         InputCallbacks callbacks) {
  std::optional<SourceEntry> source = find_source(id);
  if (!source) return unexpected(std::string("the sound server has no such source"));
  if (config.format != SampleFormat::f32 || !(config.rate >= 1) || config.rate > PA_RATE_MAX)
    return unexpected(std::string("the sound server records 32-bit float at a rate it takes"));
  auto connection = PulseConnection::open(kMicClientName);
  if (!connection) return unexpected(std::move(connection.error()));
  return std::unique_ptr<InputStream>(
      std::make_unique<PulseInput>(std::move(*connection), std::move(*source), config, std::move(callbacks)));
}

std::shared_ptr<PulseMicrophones> pulse_microphones() {
  static const auto microphones = std::make_shared<PulseMicrophones>();
  return microphones;
}

}  // namespace corvelin::record::sound
