/*
 * Provides the microphones through PortAudio. `PortAudioMicrophones` names devices by ids made
 * from their host API and name, and looks an id up again in each call that takes one. Its `open`
 * hands the callbacks to a `PortAudioInput`, whose static `callback` runs on PortAudio's side,
 * stamps each buffer with its recording time on the host clock and passes the bytes on. The buffer
 * size and the stopping flag are atomic because that side shares them with the thread that
 * controls the stream.
 */
#include "record/sound/portaudio_microphones.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "media/playback/audio_output.h"
#include "record/sound/audio_input.h"
#include "record/sound/steady_stamps.h"

namespace corvelin::record::sound {
namespace {

struct Listed {
  PaDeviceIndex index = paNoDevice;
  std::string name;
  std::string id;
};

// The devices that can record, with their ids. PortAudio lists the devices it found when it was set up.
std::vector<Listed> listing() {
  std::vector<Listed> found;
  if (!playback::portaudio_ready()) return found;
  std::vector<std::pair<std::string, std::string>> names;
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info || info->maxInputChannels < 1) continue;
    const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
    found.push_back({i, info->name ? info->name : "", ""});
    names.emplace_back(host && host->name ? host->name : "", found.back().name);
  }
  // Ids are matched to devices by position, so `names` and `found` must grow together: a device
  // skipped above is in neither.
  const std::vector<std::string> ids = unique_device_ids(names);
  for (std::size_t i = 0; i < found.size(); ++i) found[i].id = ids[i];
  return found;
}

// Builds the whole listing for each lookup, because an id can depend on the devices before it: the
// second of two equal names is the one with "#2".
std::optional<Listed> find(const std::string& id) {
  for (Listed& device : listing())
    if (device.id == id) return std::move(device);
  return std::nullopt;
}

class PortAudioInput final : public InputStream {
 public:
  // The stamps get 20 ms as a number of frames: 960 at 48 kHz, 882 at 44.1 kHz.
  PortAudioInput(InputCallbacks callbacks, PaDeviceIndex device, double rate, std::size_t frame_bytes)
      : callbacks_(std::move(callbacks)),
        device_(device),
        rate_(rate),
        frame_bytes_(frame_bytes),
        stamps_(std::llround(rate * 0.02)) {}
  // A null `stream_` means that opening failed or never happened, so there is nothing to close.
  // The flag goes up before the abort, as in `pause` before the stop; otherwise `finished` would
  // report a lost device for an end that was asked for.
  ~PortAudioInput() override {
    if (!stream_) return;
    stopping_ = true;
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
  }

  // PortAudio keeps `this` as the callback's user data, so the object must stay at its address
  // until the stream is closed.
  PaError open(const PaStreamParameters& parameters) {
    const PaError opened =
        Pa_OpenStream(&stream_, &parameters, nullptr, rate_, paFramesPerBufferUnspecified, paNoFlag, &callback, this);
    if (opened != paNoError) {
      stream_ = nullptr;
      return opened;
    }
    if (const PaStreamInfo* info = Pa_GetStreamInfo(stream_)) stream_latency_ = std::max(info->inputLatency, 0.0);
    // PortAudio accepts this callback only while the stream is stopped, so it is set here, ahead
    // of `play`.
    Pa_SetStreamFinishedCallback(stream_, &finished);
    return paNoError;
  }

  Result<void, std::string> play() override {
    stopping_ = false;
    if (const PaError started = Pa_StartStream(stream_); started != paNoError)
      return unexpected(std::string(Pa_GetErrorText(started)));
    return {};
  }

  void pause() override {
    stopping_ = true;
    Pa_StopStream(stream_);
  }

  // The stream's latency is turned from seconds into frames: 0.01 s at 48 kHz gives 480. The
  // buffer size counts as 0 until the first callback has stored one.
  std::optional<DeviceLatency> latency() override {
    DeviceLatency figures;
    figures.rate = rate_;
    figures.device = static_cast<std::uint32_t>(device_);
    figures.device_latency = static_cast<std::uint32_t>(std::lround(stream_latency_ * rate_));
    figures.buffer_frames = buffer_frames_.load();
    figures.input = true;
    return figures;
  }

 private:
  // The buffer's recording time on the host clock: now, less how long ago the device's converter took its first
  // frame (host APIs that give no times count the stream's latency instead), laid end to end with the buffers
  // before it while it strays less than 20 ms from there: ALSA's times scatter by milliseconds, and every
  // scatter over 2 ms would flush the converter's filter.
  static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags flags, void* self) {
    auto& stream = *static_cast<PortAudioInput*>(self);
    if (flags & paInputOverflow) stream.callbacks_.trouble({true, "input overflow"});
    if (flags & paInputUnderflow) stream.callbacks_.trouble({true, "input underflow"});
    const double now = host_seconds();
    double behind = stream.stream_latency_;
    if (time && time->currentTime > 0 && time->inputBufferAdcTime > 0)
      behind = std::max(time->currentTime - time->inputBufferAdcTime, 0.0);
    // A time measured before the last buffer's stamp is raised to that stamp, so scatter in the
    // device's clock can't make the measured time run backwards.
    const double measured = std::max(now - behind, stream.last_time_);
    double recorded = measured;
    if (stream.rate_ > 0) {
      // Placing works in whole frames. At 48 kHz a measured 100.0204 s is frame 4,800,979; if the
      // buffers before it end at 4,800,960, the 19 frames between are well under 960, so the
      // buffer is laid at 4,800,960 and stamped 100.02 s.
      const std::int64_t first =
          stream.stamps_.place(std::llround(measured * stream.rate_), static_cast<std::int64_t>(frames));
      recorded = static_cast<double>(first) / stream.rate_;
    }
    stream.last_time_ = recorded;
    // Stored before the data goes out, so a `latency` call made during the hand-over already
    // counts this buffer's size.
    stream.buffer_frames_.store(static_cast<std::uint32_t>(std::min<unsigned long>(frames, 0xFFFF'FFFF)));
    if (input && frames > 0) {
      const auto* bytes = static_cast<const std::uint8_t*>(input);
      stream.callbacks_.data({bytes, frames * stream.frame_bytes_}, recorded);
    }
    return paContinue;
  }

  // A stream that finishes without being stopped lost its device.
  static void finished(void* self) {
    auto& stream = *static_cast<PortAudioInput*>(self);
    if (!stream.stopping_) stream.callbacks_.trouble({false, "the input stream ended"});
  }

  InputCallbacks callbacks_;
  PaDeviceIndex device_;
  double rate_;
  std::size_t frame_bytes_;
  PaStream* stream_ = nullptr;
  double stream_latency_ = 0;
  // Used by the callback alone, as `stamps_` is, so unlike the two atomics below it is not shared
  // between threads.
  double last_time_ = 0;
  SteadyStamps stamps_;
  std::atomic<std::uint32_t> buffer_frames_{0};
  std::atomic<bool> stopping_{false};
};

class PortAudioMicrophones final : public Microphones {
 public:
  std::vector<InputDevice> input_devices() override {
    std::vector<InputDevice> devices;
    for (Listed& device : listing())
      devices.push_back({std::move(device.name), std::move(device.id), static_cast<std::uint32_t>(device.index)});
    return devices;
  }

  // Has three outcomes: none when PortAudio isn't ready or knows no default input, the id when the
  // default is in the listing, and an empty string when a default exists but isn't listed.
  // `open_capture` has a sentence of its own for the empty one.
  std::optional<std::string> default_input() override {
    if (!playback::portaudio_ready()) return std::nullopt;
    const PaDeviceIndex index = Pa_GetDefaultInputDevice();
    if (index == paNoDevice) return std::nullopt;
    for (Listed& device : listing())
      if (device.index == index) return std::move(device.id);
    return std::string();
  }

  bool can_record(const std::string& id) override { return find(id).has_value(); }

  Result<InputConfig, std::string> default_config(const std::string& id) override {
    const std::optional<Listed> device = find(id);
    // An id that is no longer listed and a device PortAudio gives no details for both end as a
    // null `info`, and so as the same error.
    const PaDeviceInfo* info = device ? Pa_GetDeviceInfo(device->index) : nullptr;
    if (!info) return unexpected(std::string(Pa_GetErrorText(paInvalidDevice)));
    InputConfig config;
    config.format = SampleFormat::f32;
    config.format_name = "32-bit float";
    config.rate = info->defaultSampleRate;
    config.channels = static_cast<std::uint16_t>(std::clamp(info->maxInputChannels, 1, 0xFFFF));
    return config;
  }

  Result<std::unique_ptr<InputStream>, std::string> open(const std::string& id, const InputConfig& config,
                                                         InputCallbacks callbacks) override {
    const std::optional<Listed> device = find(id);
    const PaDeviceInfo* info = device ? Pa_GetDeviceInfo(device->index) : nullptr;
    if (!info) return unexpected(std::string(Pa_GetErrorText(paInvalidDevice)));
    // `default_config` offers nothing but 32-bit float, and the stream below is opened as
    // `paFloat32`, so another format would have its bytes misread.
    if (config.format != SampleFormat::f32) return unexpected(std::string(Pa_GetErrorText(paSampleFormatNotSupported)));
    PaStreamParameters parameters{};
    parameters.device = device->index;
    parameters.channelCount = std::max<int>(config.channels, 1);
    parameters.sampleFormat = paFloat32;
    // A recording loses sound when a busy machine can't take a small buffer in time; the delay the watch hands
    // the sink makes up for the longer wait.
    parameters.suggestedLatency = info->defaultHighInputLatency;
    // The frame size turns PortAudio's frame counts into bytes: two channels of 4 bytes make 8, so
    // 480 frames are handed on as 3,840 bytes.
    auto stream = std::make_unique<PortAudioInput>(std::move(callbacks), device->index, config.rate,
                                                   sizeof(float) * static_cast<std::size_t>(parameters.channelCount));
    if (const PaError opened = stream->open(parameters); opened != paNoError)
      return unexpected(std::string(Pa_GetErrorText(opened)));
    return std::unique_ptr<InputStream>(std::move(stream));
  }
};

}  // namespace

std::shared_ptr<Microphones> portaudio_microphones() {
  static const auto devices = std::make_shared<PortAudioMicrophones>();
  return devices;
}

// The first device of a host API and name gets the plain id and later ones a number: two of
// ("ALSA", "USB Mic") become "ALSA:USB Mic" and "ALSA:USB Mic #2". The result has one id per
// device in the order given, which `listing` relies on; if equal devices swap places, their ids
// swap too.
std::vector<std::string> unique_device_ids(const std::vector<std::pair<std::string, std::string>>& devices) {
  std::vector<std::string> ids;
  std::map<std::pair<std::string, std::string>, int> seen;
  for (const auto& device : devices) {
    const int n = ++seen[device];
    ids.push_back(n == 1 ? fmt::format("{}:{}", device.first, device.second)
                         : fmt::format("{}:{} #{}", device.first, device.second, n));
  }
  return ids;
}

}  // namespace corvelin::record::sound
