/*
 * Plays sound through PortAudio and chooses which output a caller gets. Opening a device settles
 * the rate and channels, asks the caller for a buffer filler made for that format, and returns a
 * stream that hasn't been started. Once started, PortAudio calls the filler on its own thread
 * while start and pause run on the caller's; atomics carry the stop flag and the thread id between
 * them. The system device tries the sound server before PortAudio.
 */
#include "media/playback/audio_output.h"

#include <fmt/format.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "core/json/number_text.h"
#include "core/realtime/realtime_thread.h"
#include "media/playback/clock.h"
#include "media/playback/sound_library_chatter.h"

namespace corvelin::playback {
namespace {

std::string pa_text(PaError error) { return Pa_GetErrorText(error); }

// PortAudio keeps a raw pointer to this object for its callbacks, so the object must stay at one
// address while the stream is open.
class PortAudioStream final : public OutputStream {
 public:
  PortAudioStream(RenderBuffer render, DeviceFailure failure)
      : render_(std::move(render)), failure_(std::move(failure)) {}
  ~PortAudioStream() override {
    if (stream_) {
      // Set before the abort, so that the finished callback doesn't report a deliberate end as a
      // device failure.
      stopping_ = true;
      Pa_AbortStream(stream_);
      Pa_CloseStream(stream_);
    }
  }

  PaError open(const PaStreamParameters& parameters, double rate, unsigned long frames_per_buffer) {
    const PaError opened =
        Pa_OpenStream(&stream_, nullptr, &parameters, rate, frames_per_buffer, paNoFlag, &callback, this);
    if (opened != paNoError) {
      // A null stream tells the destructor that there is nothing to abort or close.
      stream_ = nullptr;
      return opened;
    }
    Pa_SetStreamFinishedCallback(stream_, &finished);
    return paNoError;
  }

  Result<void, std::string> start() override {
    if (Pa_IsStreamActive(stream_) == 1) return {};
    // Cleared before starting, so that an end from here on counts as a failure unless pause or the
    // destructor sets it again.
    stopping_ = false;
    render_thread_.store(0, std::memory_order_relaxed);  // each start calls back on a thread of its own
    const PaError started = Pa_StartStream(stream_);
    if (started != paNoError) return unexpected(pa_text(started));
    return {};
  }

  Result<void, std::string> pause() override {
    if (Pa_IsStreamStopped(stream_) == 1) return {};
    stopping_ = true;
    // Unlike the destructor's abort, this lets the buffers already handed over play out before it
    // returns.
    const PaError stopped = Pa_StopStream(stream_);
    if (stopped != paNoError) return unexpected(pa_text(stopped));
    return {};
  }

  std::optional<std::int64_t> render_thread() const override {
    const std::int64_t id = render_thread_.load(std::memory_order_relaxed);
    if (id == 0) return std::nullopt;
    return id;
  }

 private:
  // The stream's clock is not the host clock: the buffer's output time is carried over through the offset
  // between the stream's current time and the host clock, both read here.
  static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags, void* self) {
    auto& stream = *static_cast<PortAudioStream*>(self);
    // Told to the control thread, which asks for real time for this thread: waiting on the bus here would
    // stall the sound.
    thread_local const std::int64_t thread_id = realtime::this_thread_id();
    stream.render_thread_.store(thread_id, std::memory_order_relaxed);
    const double now = host_now();
    double ahead = 0;
    // Some host APIs leave these times at zero; the stream's reported output latency then stands
    // in, and with neither the buffer counts as heard now.
    if (time && time->outputBufferDacTime > 0 && time->currentTime > 0) {
      ahead = time->outputBufferDacTime - time->currentTime;
    } else if (const PaStreamInfo* info = Pa_GetStreamInfo(stream.stream_)) {
      ahead = info->outputLatency;
    }
    // Heard times never run backwards, even when the reported delay jitters. With now at 10.000
    // and 0.020 ahead the buffer is heard at 10.020; if the next works out at 10.015, it is given
    // 10.020 too. A negative delay counts as none.
    const double heard = std::max(now + std::max(ahead, 0.0), stream.last_time_);
    stream.last_time_ = heard;
    stream.render_(static_cast<float*>(output), frames, heard);
    return paContinue;
  }

  // PortAudio calls this whenever the stream ends, whoever ended it; the flag tells a requested
  // stop from the device's own.
  static void finished(void* self) {
    auto& stream = *static_cast<PortAudioStream*>(self);
    if (!stream.stopping_) stream.failure_("the output stream stopped");
  }

  RenderBuffer render_;
  DeviceFailure failure_;
  PaStream* stream_ = nullptr;
  double last_time_ = 0;
  std::atomic<bool> stopping_{false};
  // Zero until the first callback after a start, which render_thread reports as no thread.
  std::atomic<std::int64_t> render_thread_{0};
};

class PortAudioDevice final : public AudioDevice {
 public:
  Result<OpenedOutput, OutputFailure> open(const OutputRequest& request,
                                           const std::function<RenderBuffer(const OutputFormat&)>& render,
                                           DeviceFailure failure) override {
    if (auto ready = portaudio_ready(); !ready)
      return unexpected(OutputFailure{OutputFailure::Kind::no_format, ready.error()});
    const PaDeviceIndex index = Pa_GetDefaultOutputDevice();
    // The default failure has kind none: having no device is an ordinary state with no message.
    if (index == paNoDevice) return unexpected(OutputFailure{});
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (!info || info->maxOutputChannels < 1)
      return unexpected(OutputFailure{OutputFailure::Kind::no_format, "no output channels"});

    // 48 kHz float when the device takes it; otherwise the device's own rate.
    PaStreamParameters parameters{};
    parameters.device = index;
    // A mono device gets one channel and an eight-channel one gets two.
    parameters.channelCount = std::min(info->maxOutputChannels, 2);
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = info->defaultLowOutputLatency;
    OutputFormat format{48'000, static_cast<std::size_t>(parameters.channelCount)};
    // The channel count stays as it was and only the rate changes: a device that takes only 44.1
    // kHz is opened at that rate, and the filler is told so. The fallback rate isn't probed, so a
    // device that rejects it shows up as refused below.
    if (Pa_IsFormatSupported(nullptr, &parameters, format.rate) != paFormatIsSupported) {
      format.rate = info->defaultSampleRate;
      if (!(format.rate > 0))
        return unexpected(OutputFailure{OutputFailure::Kind::no_format, "the device has no sample rate"});
    }

    // The filler is made before the stream is opened, since opening needs the callback's target; a
    // refused open has therefore already called render.
    auto stream = std::make_unique<PortAudioStream>(render(format), std::move(failure));
    // Without a requested size PortAudio picks the buffer itself; the request's buffer_seconds
    // isn't used here.
    const unsigned long frames_per_buffer =
        request.buffer_frames ? *request.buffer_frames : paFramesPerBufferUnspecified;
    if (const PaError opened = stream->open(parameters, format.rate, frames_per_buffer); opened != paNoError)
      return unexpected(OutputFailure{OutputFailure::Kind::refused, pa_text(opened)});
    const std::string name = info->name ? info->name : "?";
    return OpenedOutput{std::move(stream), format, device_text(name, format)};
  }
};

// The sound server first; PortAudio only where no server answers.
class SystemDevice final : public AudioDevice {
 public:
  Result<OpenedOutput, OutputFailure> open(const OutputRequest& request,
                                           const std::function<RenderBuffer(const OutputFormat&)>& render,
                                           DeviceFailure failure) override {
    // The failure handler is copied here because PortAudio may still need it below.
    auto opened = server_->open(request, render, failure);
    // Only a missing server falls through. One that answered but had no format or refused returns
    // its own error, and PortAudio isn't tried.
    if (opened || opened.error().kind != OutputFailure::Kind::none) return opened;
    return portaudio_->open(request, render, std::move(failure));
  }

 private:
  std::shared_ptr<AudioDevice> server_ = sound_server_device();
  // Creating this doesn't set up PortAudio; that waits until its open is called.
  std::shared_ptr<AudioDevice> portaudio_ = portaudio_device();
};

class NullDevice final : public AudioDevice {
 public:
  Result<OpenedOutput, OutputFailure> open(const OutputRequest&,
                                           const std::function<RenderBuffer(const OutputFormat&)>&,
                                           DeviceFailure) override {
    return unexpected(OutputFailure{});
  }
};

}  // namespace

Result<void, std::string> portaudio_ready() {
  // Setting up probes every host API's devices, which the libraries beneath narrate at length.
  static const PaError initialised = [] {
    quiet_sound_libraries();
    PaError error = paNoError;
    filtering_sound_library_chatter([&] { error = Pa_Initialize(); });
    return error;
  }();
  if (initialised != paNoError) return unexpected(pa_text(initialised));
  return {};
}

std::shared_ptr<AudioDevice> portaudio_device() { return std::make_shared<PortAudioDevice>(); }

std::shared_ptr<AudioDevice> system_output_device() { return std::make_shared<SystemDevice>(); }

std::shared_ptr<AudioDevice> null_device() { return std::make_shared<NullDevice>(); }

std::string device_text(const std::string& name, const OutputFormat& format) {
  return fmt::format("{}, {} Hz x {}", name, display_double_text(format.rate), format.channels);
}

}  // namespace corvelin::playback
