/*
 * Records what the system plays, through PulseAudio monitor streams, and answers whether the
 * default output is a loudspeaker. A capture opens its own connection, subscribes to server
 * changes, reads the default output, the sinks and, when needed, the playing streams, then opens
 * one monitor for the whole output or one per chosen stream. Monitors put timed fragments into one
 * shared mix, and what the mix releases goes to the handler as interleaved stereo. Server events
 * update the tables of sinks and playing streams, and reconcile then opens and closes monitors to
 * match them. Those tables, the monitors and the mix are used under the loop's lock. Stopping
 * closes the monitors, drains the mix, ends the loop and hands over the remainder.
 */
#include "record/sound/pulse_sound_server.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "core/json/number_text.h"
#include "core/text/ascii_text.h"
#include "media/playback/pulse_connection.h"
#include "record/sound/audio_input.h"
#include "record/sound/grid_mix.h"

namespace corvelin::record::sound {

using playback::PulseConnection;
namespace {

constexpr std::string_view kClientName = "Nimbrello";
constexpr const char* kStreamName = "Nimbrello System Sound";
// Several streams' fragments arrive at their own moments; 50 ms gives each its chance before a stretch goes out.
constexpr std::int64_t kMixHold = 2'400;
// No playing stream has this index, so it can share the monitors' map as a key with real stream
// indexes.
constexpr std::uint32_t kWhole = PA_INVALID_INDEX;  // the monitor of the whole default output

// Each monitor asks for this one format whatever its sink runs at, so the mix adds frames of a
// single rate and layout. The mix hold (2,400 frames are 50 ms at 48,000) and the frame size and
// byte rate in on_read are written for these numbers and have to change with them.
constexpr pa_sample_spec kRecordSpec{PA_SAMPLE_FLOAT32LE, 48'000, 2};

// Our own copy of a sink's details, because PulseAudio's info structures and their strings last
// only as long as the callback that receives them.
struct SinkEntry {
  std::uint32_t index = PA_INVALID_INDEX;
  std::string name;
  std::string description;
  std::uint32_t monitor = PA_INVALID_INDEX;
  std::uint32_t rate = 0;
  pa_usec_t latency = 0;
  OutputDevice device;
};

SinkEntry sink_entry(const pa_sink_info& info) {
  SinkEntry entry;
  entry.index = info.index;
  entry.name = info.name ? info.name : "";
  entry.description = info.description ? info.description : "";
  entry.monitor = info.monitor_source;
  entry.rate = info.sample_spec.rate;
  // The latency the sink was set up for; a sink without one reports what it has now.
  entry.latency = info.configured_latency > 0 ? info.configured_latency : info.latency;
  if (const char* form = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR)) entry.device.form_factor = form;
  for (std::uint32_t i = 0; i < info.n_ports; ++i) {
    const pa_sink_port_info* port = info.ports[i];
    if (!port) continue;
    OutputPort out;
    out.name = port->name ? port->name : "";
    out.kind = port->type == PA_DEVICE_PORT_TYPE_SPEAKER      ? PortKind::speaker
               : port->type == PA_DEVICE_PORT_TYPE_HEADPHONES ? PortKind::headphones
                                                              : PortKind::other;
    // The active port is one of the pointers in the port array, so comparing addresses identifies
    // it.
    out.active = port == info.active_port;
    entry.device.ports.push_back(std::move(out));
  }
  return entry;
}

// Turns the sink's latency from microseconds into frames at the sink's own rate, not the
// recording's: 25,000 µs at 44,100 Hz is 1,102.5, rounded to 1,103 frames. A value beyond 32 bits
// is held at the largest one rather than wrapping.
DeviceLatency figures_of(const SinkEntry& sink) {
  DeviceLatency figures;
  figures.rate = sink.rate;
  figures.device = sink.index;
  figures.device_latency = static_cast<std::uint32_t>(
      std::min(std::llround(static_cast<double>(sink.latency) * sink.rate / 1e6), 0xFFFF'FFFFLL));
  figures.input = false;
  return figures;
}

// The process id is a text property that the client supplies, so it may be absent or unusable.
// Only 1 to 2,147,483,647 is accepted, which keeps the narrowing to 32 bits exact; anything else
// counts as no known process.
std::optional<std::int32_t> process_of(const pa_proplist* properties) {
  const char* text = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!text) return std::nullopt;
  const std::optional<std::int64_t> pid = parse_decimal_i64(text, false);
  if (!pid || *pid <= 0 || *pid > 0x7FFF'FFFF) return std::nullopt;
  return static_cast<std::int32_t>(*pid);
}

class PulseCapture final : public SystemCapture {
 public:
  PulseCapture(std::unique_ptr<PulseConnection> connection, SoundChoice choice, SystemSoundHandler handler)
      : connection_(std::move(connection)),
        choice_(std::move(choice)),
        handler_(std::move(handler)),
        whole_(!choice_.apps && !choice_.excludes_own_audio),
        own_(static_cast<std::int32_t>(::getpid())),
        mix_(kMixHold) {}

  // Covers a capture that was not stopped, including one whose begin failed. What the mix still
  // holds is not delivered on this path; only stop hands that over.
  ~PulseCapture() override {
    if (stopped_) return;
    const PulseConnection::Locked lock(*connection_);
    close_everything();
  }

  // Called once, right after construction. The subscription comes before the lists are read, so a
  // change made while they are being read still raises an event instead of leaving the tables
  // stale. A failure at any step is returned, and the caller then destroys the capture, which
  // closes whatever had been opened.
  Result<void, ServerFailure> begin() {
    const PulseConnection::Locked lock(*connection_);
    pa_context* context = connection_->context();
    pa_context_set_state_callback(context, &on_context_state, this);
    pa_context_set_subscribe_callback(context, &on_event, this);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK |
                                                          PA_SUBSCRIPTION_MASK_SINK_INPUT);
    if (!connection_->wait(pa_context_subscribe(context, mask, &on_done, this)) ||
        !connection_->wait(pa_context_get_server_info(context, &on_server_read, this)) ||
        !connection_->wait(pa_context_get_sink_info_list(context, &on_sink_read, this)))
      return unexpected(ServerFailure{false, connection_->error_text()});
    publish_figures();

    // The whole output has a single monitor, so the capture counts as begun only once that one is
    // connected. Monitors of chosen streams come and go with their streams: none playing yet is no
    // failure, and their connecting is not waited for.
    if (whole_) {
      const SinkEntry* sink = default_sink();
      if (!sink) return unexpected(ServerFailure{false, "there is no output to record"});
      Monitor* monitor = open_monitor(kWhole, *sink);
      if (!monitor) return unexpected(ServerFailure{false, connection_->error_text()});
      const bool ready = connection_->wait([&] { return pa_stream_get_state(monitor->stream) != PA_STREAM_CREATING; });
      if (!ready || pa_stream_get_state(monitor->stream) != PA_STREAM_READY)
        return unexpected(ServerFailure{false, connection_->error_text()});
    } else {
      if (!connection_->wait(pa_context_get_sink_input_info_list(context, &on_input_read, this)))
        return unexpected(ServerFailure{false, connection_->error_text()});
      reconcile();
    }
    return {};
  }

  // A second call does nothing. Closing comes before draining, so no callback can add sound after
  // the last chunks are taken out.
  Result<void, std::string> stop() override {
    if (stopped_) return {};
    stopped_ = true;
    std::vector<SoundChunk> rest;
    {
      const PulseConnection::Locked lock(*connection_);
      close_everything();
      rest = mix_.drain();
    }
    // The lock is released first: the loop's thread needs it to finish, and stopping a threaded
    // loop while holding it would deadlock. With the loop ended, the last chunks go out from the
    // caller's thread with no delivery from on_read running beside them.
    connection_->stop_loop();
    deliver(rest);
    return {};
  }

 private:
  // The user data of one stream's callbacks. It is kept behind a unique_ptr so that its address
  // stays the same while the map around it changes, and it must outlive those callbacks, which
  // release clears before the monitor is freed.
  struct Monitor {
    PulseCapture* owner = nullptr;
    pa_stream* stream = nullptr;
    // The mix knows a monitor by this number, which is never reused within a capture. A playing
    // stream whose monitor is reopened on another sink therefore enters the mix as a new source.
    std::uint64_t id = 0;
    std::uint32_t input = kWhole;
    // The sink the monitor was opened on. Comparing it with the sink wanted now shows reconcile
    // that a stream or the default output has moved.
    std::uint32_t sink = PA_INVALID_INDEX;
    std::vector<float> scratch;
  };

  // Under the loop's lock from here on.

  const SinkEntry* default_sink() const {
    for (const auto& [index, sink] : sinks_)
      if (sink.name == default_name_) return &sink;
    return nullptr;
  }

  // A stream with no known process passes when no applications were chosen, even with our own
  // sound excluded, because an empty id equals no process. Once applications are chosen it is
  // refused, and so is everything if the chosen list is empty.
  bool wanted(const pa_sink_input_info& input) const {
    const std::optional<std::int32_t> pid = process_of(input.proplist);
    if (choice_.excludes_own_audio && pid == own_) return false;
    if (!choice_.apps) return true;
    return pid && std::find(choice_.apps->begin(), choice_.apps->end(), *pid) != choice_.apps->end();
  }

  // The handler hears about the output only when the figures differ from the last ones sent, so
  // frequent sink events such as volume changes stay silent. The first call always reports, even
  // to say that there is no output.
  void publish_figures() {
    const SinkEntry* sink = default_sink();
    const std::optional<DeviceLatency> figures = sink ? std::optional(figures_of(*sink)) : std::nullopt;
    if (published_ && figures == *published_) return;
    published_ = figures;
    if (handler_.output) handler_.output(figures);
  }

  // Returns once the connection has been requested, not when it is ready; on_stream_state follows
  // the rest. Null means the stream could not be made or the request was refused, and then nothing
  // is left in the map. The key must not hold a running monitor, since replacing it would free a
  // monitor whose stream was not released.
  Monitor* open_monitor(std::uint32_t input, const SinkEntry& sink) {
    pa_stream* stream = pa_stream_new(connection_->context(), kStreamName, &kRecordSpec, nullptr);
    if (!stream) return nullptr;
    auto monitor = std::make_unique<Monitor>();
    monitor->owner = this;
    monitor->stream = stream;
    monitor->id = next_id_++;
    monitor->input = input;
    monitor->sink = sink.index;
    // This narrows the sink's monitor to a single playing stream, and PulseAudio accepts it only
    // before the stream connects.
    if (input != kWhole) pa_stream_set_monitor_stream(stream, input);
    pa_stream_set_read_callback(stream, &on_read, monitor.get());
    pa_stream_set_state_callback(stream, &on_stream_state, monitor.get());
    pa_buffer_attr attributes{};
    // The value -1 leaves a setting to the server. For recording only maxlength and fragsize
    // matter. The fragment asked for is 10 ms: 480 frames of 8 bytes, 3,840 bytes.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &kRecordSpec));
    auto flags = PA_STREAM_ADJUST_LATENCY;
    // A playing stream's monitor follows that stream itself; the server mustn't move it to another device.
    if (input != kWhole) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
    // The server takes an index written as text where a source name is expected, so the monitor
    // source's name need not be looked up.
    const std::string source = std::to_string(sink.monitor);
    if (pa_stream_connect_record(stream, source.c_str(), &attributes, flags) < 0) {
      release(*monitor);
      return nullptr;
    }
    Monitor* made = monitor.get();
    monitors_[input] = std::move(monitor);
    return made;
  }

  // The callbacks go first, so that disconnecting cannot call back into a monitor about to be
  // freed. A stream whose connect request failed may still be unconnected, and that one is only
  // unreferenced. The caller removes the map entry.
  void release(Monitor& monitor) {
    pa_stream_set_read_callback(monitor.stream, nullptr, nullptr);
    pa_stream_set_state_callback(monitor.stream, nullptr, nullptr);
    if (pa_stream_get_state(monitor.stream) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(monitor.stream);
    pa_stream_unref(monitor.stream);
    mix_.remove(monitor.id);
  }

  void close_monitor(std::uint32_t input) {
    const auto found = monitors_.find(input);
    if (found == monitors_.end()) return;
    release(*found->second);
    monitors_.erase(found);
  }

  void close_everything() {
    // Set before anything is torn down: replies to queries already sent may still arrive, and the
    // callbacks that would open monitors or report an end return early on this flag.
    closing_ = true;
    for (auto& [input, monitor] : monitors_) release(*monitor);
    monitors_.clear();
    pa_context_set_state_callback(connection_->context(), nullptr, nullptr);
    pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
  }

  // The streams that should run, made to run: the default output's monitor, or one monitor per chosen playing
  // stream on the device it plays on.
  void reconcile() {
    if (closing_) return;
    if (whole_) {
      const SinkEntry* sink = default_sink();
      const auto running = monitors_.find(kWhole);
      // With no default sink known, the running monitor stays until one appears. The same sink
      // under a new latency or port changes nothing, so the recording goes on without a gap.
      if (!sink || (running != monitors_.end() && running->second->sink == sink->index)) return;
      close_monitor(kWhole);
      open_monitor(kWhole, *sink);
      return;
    }
    // Collected first and closed afterwards, because closing erases from the map being walked. If
    // stream 7 moves from sink 1 to sink 3, its monitor is closed here and the loop below opens
    // another on sink 3. A monitor that failed while its stream still plays is replaced the same
    // way.
    std::vector<std::uint32_t> ended;
    for (const auto& [input, monitor] : monitors_) {
      const auto want = inputs_.find(input);
      const pa_stream_state_t state = pa_stream_get_state(monitor->stream);
      if (want == inputs_.end() || want->second != monitor->sink || !PA_STREAM_IS_GOOD(state)) ended.push_back(input);
    }
    for (const std::uint32_t input : ended) close_monitor(input);
    for (const auto& [input, sink] : inputs_) {
      if (monitors_.contains(input)) continue;
      // A stream can be reported before its sink is in the table. It is passed over here and
      // picked up when the sink's details arrive, as that reply also leads to reconcile.
      if (const auto found = sinks_.find(sink); found != sinks_.end()) open_monitor(input, found->second);
    }
  }

  // The samples are interleaved, so both channels travel as one plane. The spans point into the
  // chunk and the local array, so they hold only during the handler's call.
  void deliver(const std::vector<SoundChunk>& chunks) {
    if (!handler_.sample) return;
    for (const SoundChunk& chunk : chunks) {
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(chunk.samples.data()),
                                                chunk.samples.size() * sizeof(float));
      const std::span<const std::uint8_t> planes[] = {bytes};
      ServerSound sound;
      sound.rate = kRecordSpec.rate;
      sound.channels = kRecordSpec.channels;
      sound.planes = planes;
      sound.time = chunk.time.seconds();
      handler_.sample(sound);
    }
  }

  // Callbacks, on the loop's thread with the loop locked.

  static void on_done(pa_context*, int, void* self) { static_cast<PulseCapture*>(self)->connection_->wake(); }

  static void on_server_read(pa_context*, const pa_server_info* info, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (info && info->default_sink_name) capture.default_name_ = info->default_sink_name;
    capture.connection_->wake();
  }

  // List callbacks run once per entry with eol at 0, then once more with a nonzero eol at the end
  // or on an error. Only that last call wakes the waiting begin.
  static void on_sink_read(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (eol == 0 && info) capture.sinks_[info->index] = sink_entry(*info);
    if (eol != 0) capture.connection_->wake();
  }

  static void on_input_read(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (eol == 0 && info && capture.wanted(*info)) capture.inputs_[info->index] = info->sink;
    if (eol != 0) capture.connection_->wake();
  }

  // An event carries only a kind and an index, so anything but a removal needs a query whose reply
  // updates the tables later. Playing streams are not looked up when the whole output is recorded,
  // since its monitor already contains them.
  static void on_event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (capture.closing_) return;
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    pa_operation* operation = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
      operation = pa_context_get_server_info(context, &on_server_changed, self);
    } else if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
      if (removed) {
        capture.sinks_.erase(index);
        capture.publish_figures();
      } else {
        operation = pa_context_get_sink_info_by_index(context, index, &on_sink_changed, self);
      }
    } else if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
      if (removed) {
        capture.inputs_.erase(index);
        capture.reconcile();
      } else if (!capture.whole_) {
        operation = pa_context_get_sink_input_info(context, index, &on_input_changed, self);
      }
    }
    // This gives up only our reference; the query still runs and its callback is still called.
    if (operation) pa_operation_unref(operation);
  }

  // Server events also come for changes other than the default output, so an unchanged name ends
  // here. If the new default's sink is not in the table yet, no output is reported and the monitor
  // stays as it is; on_sink_changed repeats both steps once the sink is known.
  static void on_server_changed(pa_context*, const pa_server_info* info, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (capture.closing_ || !info || !info->default_sink_name || capture.default_name_ == info->default_sink_name)
      return;
    capture.default_name_ = info->default_sink_name;
    capture.publish_figures();
    capture.reconcile();
  }

  static void on_sink_changed(pa_context*, const pa_sink_info* info, int eol, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (capture.closing_ || eol != 0 || !info) return;
    capture.sinks_[info->index] = sink_entry(*info);
    capture.publish_figures();
    capture.reconcile();
  }

  // The choice is made afresh on each change, because a stream's properties can change while it
  // plays. One that no longer qualifies leaves the table and reconcile closes its monitor.
  static void on_input_changed(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    if (capture.closing_ || eol != 0 || !info) return;
    if (capture.wanted(*info))
      capture.inputs_[info->index] = info->sink;
    else
      capture.inputs_.erase(info->index);
    capture.reconcile();
  }

  static void on_context_state(pa_context* context, void* self) {
    auto& capture = *static_cast<PulseCapture*>(self);
    capture.connection_->wake();
    const pa_context_state_t state = pa_context_get_state(context);
    if (capture.closing_ || PA_CONTEXT_IS_GOOD(state)) return;
    capture.end(pa_strerror(pa_context_errno(context)));
  }

  static void on_stream_state(pa_stream* stream, void* data) {
    auto& monitor = *static_cast<Monitor*>(data);
    auto& capture = *monitor.owner;
    capture.connection_->wake();
    if (capture.closing_ || PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) return;
    // A chosen application's stream ends when it stops playing; the whole output's monitor only with the server.
    if (monitor.input == kWhole) capture.end(pa_strerror(pa_context_errno(capture.connection_->context())));
  }

  // A lost server can fail both the context and the whole output's monitor, and each leads here.
  // The flag lets the handler hear of the end once.
  void end(const char* text) {
    if (ended_) return;
    ended_ = true;
    if (handler_.stopped) handler_.stopped(fmt::format("The system's sound stopped: {}", text));
  }

  // A fragment's first frame reached the monitor (the output played it) as long ago as the sound still waiting
  // in the stream, this fragment included, lasts. The stream's own latency figure is no help here: on a monitor
  // it is the output's momentary fill, which swings by hundreds of milliseconds as players top it up.
  static void on_read(pa_stream* stream, std::size_t, void* data) {
    auto& monitor = *static_cast<Monitor*>(data);
    auto& capture = *monitor.owner;
    if (capture.closing_) return;
    constexpr std::size_t kFrameBytes = 2 * sizeof(float);
    constexpr double kBytesPerSecond = kFrameBytes * 48'000.0;
    for (;;) {
      const std::size_t waiting = pa_stream_readable_size(stream);
      // The size is read again for every fragment because it sets the time. With 7,680 bytes
      // waiting, the first frame is 20 ms old (384,000 bytes make a second); after a 3,840-byte
      // fragment is dropped, the next one starts 10 ms ago.
      if (waiting == 0 || waiting == static_cast<std::size_t>(-1)) break;
      const void* bytes = nullptr;
      std::size_t length = 0;
      if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) break;
      // A null pointer with a length is a hole in the stream: nothing is added to the mix, but it
      // must still be dropped or the same hole would come back. An empty buffer ended the loop
      // above, as there is nothing to drop then.
      if (bytes) {
        const std::size_t frames = length / kFrameBytes;
        monitor.scratch.resize(frames * 2);
        std::memcpy(monitor.scratch.data(), bytes, frames * kFrameBytes);
        capture.mix_.add(monitor.id, monitor.scratch, host_seconds() - static_cast<double>(waiting) / kBytesPerSecond);
      }
      pa_stream_drop(stream);
    }
    // Taken once after all waiting fragments are in, so one wake-up delivers everything the mix is
    // ready to release.
    capture.deliver(capture.mix_.take());
  }

  std::unique_ptr<PulseConnection> connection_;
  SoundChoice choice_;
  SystemSoundHandler handler_;
  // True when neither applications were chosen nor our own sound left out. The output's monitor is
  // already mixed, so either wish needs a monitor per playing stream instead.
  bool whole_;
  std::int32_t own_;
  GridMix mix_;
  std::string default_name_;
  std::map<std::uint32_t, SinkEntry> sinks_;
  std::map<std::uint32_t, std::uint32_t> inputs_;  // the chosen playing streams and the device each plays on
  std::map<std::uint32_t, std::unique_ptr<Monitor>> monitors_;
  // The outer optional is empty until the first report; the inner one is empty when the last
  // report said there was no output.
  std::optional<std::optional<DeviceLatency>> published_;
  std::uint64_t next_id_ = 1;
  bool closing_ = false;
  bool ended_ = false;
  bool stopped_ = false;
};

class PulseSoundServer final : public SoundServer {
 public:
  Result<std::unique_ptr<SystemCapture>, ServerFailure> capture(const SoundChoice& choice,
                                                                SystemSoundHandler handler) override {
    auto connection = PulseConnection::open(kClientName);
    // The failure's flag is true here, where no connection could be opened, and false for what
    // goes wrong in begin on an open one.
    if (!connection) return unexpected(ServerFailure{true, std::move(connection.error())});
    auto capture = std::make_unique<PulseCapture>(std::move(*connection), choice, std::move(handler));
    if (auto begun = capture->begin(); !begun) return unexpected(begun.error());
    return std::unique_ptr<SystemCapture>(std::move(capture));
  }

  // Asks the server anew on a connection of its own at each call, so the answer reflects the
  // present default. No server, no default output or a failed lookup all give no facts.
  std::optional<OutputFacts> default_output_facts() override {
    auto connection = PulseConnection::open(kClientName);
    if (!connection) return std::nullopt;
    PulseConnection& server = **connection;
    struct Query {
      PulseConnection* connection = nullptr;
      std::optional<SinkEntry> sink;
    } query{&server, {}};
    const PulseConnection::Locked lock(server);
    const std::optional<PulseConnection::Defaults> defaults = server.defaults();
    if (!defaults || defaults->sink.empty()) return std::nullopt;
    const bool found = server.wait(pa_context_get_sink_info_by_name(
        server.context(), defaults->sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
          auto& q = *static_cast<Query*>(data);
          if (eol == 0 && info) q.sink = sink_entry(*info);
          if (eol != 0) q.connection->wake();
        },
        &query));
    if (!found || !query.sink) return std::nullopt;
    return OutputFacts{query.sink->description, plays_through_speakers(query.sink->device)};
  }
};

// The name counts as well as the type, since a port may be described only by its name: one typed
// as other but called "analog-output-speaker" still says speaker.
bool says(const OutputPort& port, PortKind kind, std::string_view word) {
  return port.kind == kind || find_ascii_insensitive(port.name, word) != std::string_view::npos;
}

}  // namespace

std::shared_ptr<SoundServer> pulse_sound_server() {
  static const auto server = std::make_shared<PulseSoundServer>();
  return server;
}

// An active speaker port settles it. Otherwise only a built-in device qualifies, and only if it
// lists no headphone port at all, active or not, because sound might then be going to headphones.
// A built-in device with no ports counts as speakers; a USB headset without a speaker port
// doesn't.
bool plays_through_speakers(const OutputDevice& device) {
  for (const OutputPort& port : device.ports)
    if (port.active && says(port, PortKind::speaker, "speaker")) return true;
  if (device.form_factor != "internal") return false;
  return std::none_of(device.ports.begin(), device.ports.end(),
                      [](const OutputPort& port) { return says(port, PortKind::headphones, "headphone"); });
}

}  // namespace corvelin::record::sound
