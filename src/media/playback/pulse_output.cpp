// The default output of a PulseAudio-compatible sound server (PulseAudio, or PipeWire's PulseAudio service),
// spoken to through libpulse. The server asks for sound on the connection's loop thread, which is raised to
// real time when the stream opens: under load it is the one thread that must keep running for the sound to
// play on, and left at normal priority beside busy threads it lets the server's buffer run dry.

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "core/realtime/realtime_thread.h"
#include "media/playback/audio_output.h"
#include "media/playback/clock.h"
#include "media/playback/pulse_connection.h"

namespace corvelin::playback {
namespace {

// How the server lists the program, as the microphones and the system sound name it.
constexpr std::string_view kClientName = "Nimbrello";
constexpr double kRate = 48'000;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);

std::uint32_t bytes_of_seconds(double seconds) {
  return static_cast<std::uint32_t>(std::max(std::lround(seconds * kRate), 1L)) * kFrameBytes;
}

class PulseStream final : public OutputStream {
 public:
  PulseStream(std::unique_ptr<PulseConnection> connection, RenderBuffer render, DeviceFailure failure)
      : connection_(std::move(connection)), render_(std::move(render)), failure_(std::move(failure)) {}

  ~PulseStream() override {
    if (stream_) {
      const PulseConnection::Locked lock(*connection_);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    connection_->stop_loop();  // no callback of ours runs after this
  }

  // Under the connection's lock: the stream connected to the default output, corked.
  Result<void, OutputFailure> connect(const OutputRequest& request, std::uint32_t buffer_bytes,
                                      std::uint32_t request_bytes) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(kRate), kChannels};
    stream_ = pa_stream_new(connection_->context(), request.name.c_str(), &spec, nullptr);
    if (!stream_) return unexpected(OutputFailure{OutputFailure::Kind::no_format, connection_->error_text()});
    pa_stream_set_state_callback(stream_, &state_changed, this);
    pa_stream_set_write_callback(stream_, &wanted, this);
    pa_stream_set_underflow_callback(
        stream_, [](pa_stream*, void* self) { ++static_cast<PulseStream*>(self)->underruns_; }, this);
    // The whole buffer is the asked latency, the server's own included; the server starts playing as soon
    // as one request's worth is there, and after running dry plays on from what arrives next.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = buffer_bytes;
    attributes.prebuf = request_bytes;
    attributes.minreq = request_bytes;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
      return unexpected(OutputFailure{OutputFailure::Kind::refused, connection_->error_text()});
    const bool ready = connection_->wait([&] {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!ready || pa_stream_get_state(stream_) != PA_STREAM_READY) {
      std::string text = ready ? connection_->error_text() : std::string("the sound server didn't answer within 10 s");
      return unexpected(OutputFailure{OutputFailure::Kind::refused, std::move(text)});
    }
    if (const pa_buffer_attr* given = pa_stream_get_buffer_attr(stream_)) fallback_latency_ = given->tlength;
    loop_thread_ = loop_thread();
    opened_ = true;
    return {};
  }

  Result<void, std::string> start() override { return cork(false); }
  Result<void, std::string> pause() override { return cork(true); }

  std::optional<std::int64_t> render_thread() const override {
    if (loop_thread_ == 0) return std::nullopt;
    return loop_thread_;
  }
  std::uint64_t underruns() const override { return underruns_.load(std::memory_order_relaxed); }

 private:
  // Neither waits for the server's answer: a stopped server must not hold up the caller.
  Result<void, std::string> cork(bool corked) {
    const PulseConnection::Locked lock(*connection_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return unexpected(std::string("the sound server is gone"));
    pa_operation* operation = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr);
    if (!operation) return unexpected(connection_->error_text());
    pa_operation_unref(operation);
    return {};
  }

  // The loop's thread, learnt by running once on it.
  std::int64_t loop_thread() {
    struct Probe {
      PulseConnection* connection = nullptr;
      std::int64_t id = 0;
    } probe{connection_.get(), 0};
    pa_time_event* event = pa_context_rttime_new(
        connection_->context(), 0,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
          auto& p = *static_cast<Probe*>(data);
          p.id = realtime::this_thread_id();
          p.connection->wake();
        },
        &probe);
    if (!event) return 0;
    connection_->wait([&] { return probe.id != 0; });
    connection_->free_time(event);
    return probe.id;
  }

  // On the loop's thread, the lock held: the server wants `bytes` more.
  static void wanted(pa_stream* stream, std::size_t bytes, void* self) {
    auto& out = *static_cast<PulseStream*>(self);
    while (bytes >= kFrameBytes) {
      void* data = nullptr;
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
      size = std::min(size, bytes) / kFrameBytes * kFrameBytes;
      if (size == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      // What is written now is heard after everything the server still holds, its device's delay included.
      pa_usec_t latency = 0;
      int negative = 0;
      double ahead = static_cast<double>(out.fallback_latency_) / kFrameBytes / kRate;
      if (pa_stream_get_latency(stream, &latency, &negative) == 0)
        ahead = negative ? 0.0 : static_cast<double>(latency) / 1e6;
      const double heard = std::max(host_now() + ahead, out.last_time_);
      const std::size_t frames = size / kFrameBytes;
      out.last_time_ = heard + static_cast<double>(frames) / kRate;
      out.render_(static_cast<float*>(data), frames, heard);
      if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= size;
    }
  }

  static void state_changed(pa_stream* stream, void* self) {
    auto& out = *static_cast<PulseStream*>(self);
    out.connection_->wake();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (out.opened_ && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !out.failed_) {
      out.failed_ = true;
      out.failure_(state == PA_STREAM_FAILED ? out.connection_->error_text() : "the sound server ended the stream");
    }
  }

  std::unique_ptr<PulseConnection> connection_;
  RenderBuffer render_;
  DeviceFailure failure_;
  pa_stream* stream_ = nullptr;
  std::uint32_t fallback_latency_ = 0;  // bytes: the buffer, until the server has told its timing
  double last_time_ = 0;
  std::int64_t loop_thread_ = 0;
  std::atomic<std::uint64_t> underruns_{0};
  bool opened_ = false;
  bool failed_ = false;
};

class SoundServerDevice final : public AudioDevice {
 public:
  Result<OpenedOutput, OutputFailure> open(const OutputRequest& request,
                                           const std::function<RenderBuffer(const OutputFormat&)>& render,
                                           DeviceFailure failure) override {
    // No server answering is no output here: the caller tries the next way out.
    auto connection = PulseConnection::open(kClientName);
    if (!connection) return unexpected(OutputFailure{});
    PulseConnection& server = **connection;
    const OutputFormat format{kRate, kChannels};
    std::string sink;
    {
      const PulseConnection::Locked lock(server);
      if (auto defaults = server.defaults()) sink = defaults->sink;
    }
    if (sink.empty()) return unexpected(OutputFailure{});

    const std::uint32_t buffer = request.buffer_frames
                                     ? static_cast<std::uint32_t>(*request.buffer_frames * kFrameBytes)
                                     : bytes_of_seconds(request.buffer_seconds);
    // A small fixed buffer is asked for whole; a larger one is topped up a quarter at a time.
    const std::uint32_t each =
        request.buffer_frames ? buffer : std::max<std::uint32_t>(buffer / 4 / kFrameBytes, 1) * kFrameBytes;
    auto stream = std::make_unique<PulseStream>(std::move(*connection), render(format), std::move(failure));
    {
      const PulseConnection::Locked lock(server);
      if (auto connected = stream->connect(request, buffer, each); !connected) return unexpected(connected.error());
    }
    if (const std::optional<std::int64_t> thread = stream->render_thread())
      realtime::ask_realtime_for(*thread, "sound server output");
    return OpenedOutput{std::move(stream), format, device_text(sink, format)};
  }
};

}  // namespace

std::shared_ptr<AudioDevice> sound_server_device() { return std::make_shared<SoundServerDevice>(); }

}  // namespace corvelin::playback
