/*
 * Answers device calls from scripted values and plays sound into the code that asked for it.
 * Opening a microphone or starting a capture stores the caller's handlers in the owning object,
 * and the delivery methods call them later on the calling thread. They copy the handler under the
 * object's mutex and call it after unlocking, since a handler that called back into the object
 * would otherwise deadlock. Microphone data flows after `open` and then `play`, until a pause or
 * the stream's release, while the server's handler outlasts a stop.
 */
#include "record/sound/testing/scripted_audio_input.h"

#include <algorithm>

namespace corvelin::record::sound {

// Flags and callbacks live in the owner, which must outlive the stream. There is one set of them,
// so release a stream before opening the next: the destructor clears whatever callbacks are
// stored.
struct ScriptedMicrophones::Stream final : InputStream {
  explicit Stream(ScriptedMicrophones& owner) : owner(owner) {}
  ~Stream() override {
    const std::lock_guard lock(owner.mutex_);
    owner.playing_ = false;
    owner.closed_ = true;
    owner.callbacks_ = {};
  }
  Result<void, std::string> play() override {
    const std::lock_guard lock(owner.mutex_);
    if (owner.script_.play_failure) return unexpected(*owner.script_.play_failure);
    owner.playing_ = true;
    return {};
  }
  // The callbacks stay, so `trouble` still gets through while `feed` returns false.
  void pause() override {
    const std::lock_guard lock(owner.mutex_);
    owner.playing_ = false;
  }
  std::optional<DeviceLatency> latency() override {
    const std::lock_guard lock(owner.mutex_);
    return owner.script_.latency;
  }

  ScriptedMicrophones& owner;
};

std::vector<InputDevice> ScriptedMicrophones::input_devices() {
  const std::lock_guard lock(mutex_);
  return script_.devices;
}

std::optional<std::string> ScriptedMicrophones::default_input() {
  const std::lock_guard lock(mutex_);
  return script_.default_input;
}

bool ScriptedMicrophones::can_record(const std::string& id) {
  const std::lock_guard lock(mutex_);
  return std::any_of(script_.devices.begin(), script_.devices.end(), [&](const auto& d) { return d.id == id; });
}

// An id absent from the script gives "no such device"; a scripted entry may itself hold a failure,
// which is returned as it is. The device list is not consulted.
Result<InputConfig, std::string> ScriptedMicrophones::default_config(const std::string& id) {
  const std::lock_guard lock(mutex_);
  const auto found = script_.configs.find(id);
  if (found == script_.configs.end()) return unexpected(std::string("no such device"));
  return found->second;
}

Result<std::unique_ptr<InputStream>, std::string> ScriptedMicrophones::open(const std::string& id, const InputConfig&,
                                                                            InputCallbacks callbacks) {
  const std::lock_guard lock(mutex_);
  // Returns before any state changes, so a refused open is not counted and leaves the earlier id
  // in place.
  if (script_.open_failure) return unexpected(*script_.open_failure);
  callbacks_ = std::move(callbacks);
  opened_id_ = id;
  ++opened_;
  closed_ = false;
  return std::unique_ptr<InputStream>(std::make_unique<Stream>(*this));
}

bool ScriptedMicrophones::feed(std::span<const std::uint8_t> bytes, double host_time) {
  std::unique_lock lock(mutex_);
  if (!playing_ || !callbacks_.data) return false;
  // The copy keeps the callback alive if the stream is released during the call, which clears
  // `callbacks_`.
  auto data = callbacks_.data;
  lock.unlock();
  data(bytes, host_time);
  return true;
}

// Passes the floats' own memory in the machine's byte order, without a copy: 480 samples become a
// span of 1920 bytes.
bool ScriptedMicrophones::feed_floats(std::span<const float> samples, double host_time) {
  return feed({reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * sizeof(float)}, host_time);
}

bool ScriptedMicrophones::trouble(bool overrun_or_underrun, std::string_view text) {
  std::unique_lock lock(mutex_);
  if (!callbacks_.trouble) return false;
  auto trouble = callbacks_.trouble;
  lock.unlock();
  trouble({overrun_or_underrun, text});
  return true;
}

void ScriptedMicrophones::set_latency(std::optional<DeviceLatency> latency) {
  const std::lock_guard lock(mutex_);
  script_.latency = latency;
}

std::optional<std::string> ScriptedMicrophones::opened_id() const {
  const std::lock_guard lock(mutex_);
  return opened_id_;
}

std::size_t ScriptedMicrophones::streams_opened() const {
  const std::lock_guard lock(mutex_);
  return opened_;
}

bool ScriptedMicrophones::playing() const {
  const std::lock_guard lock(mutex_);
  return playing_;
}

// Also true before the first open.
bool ScriptedMicrophones::closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

class ScriptedSoundServer::Capture final : public SystemCapture {
 public:
  explicit Capture(ScriptedSoundServer& server) : server_(server) {}
  // Counts each call, failing ones included. The held-back sound goes out before the scripted
  // failure is returned, so a failing stop still delivers it.
  Result<void, std::string> stop() override {
    std::unique_lock lock(server_.mutex_);
    ++server_.stops_;
    // The handler stays: a real server may still deliver a late buffer or notice.
    const SystemSoundHandler handler = server_.handler_;
    const std::vector<float> held = server_.held_back;
    const double time = server_.held_back_time;
    const std::optional<std::string> failure = server_.stop_failure;
    lock.unlock();
    if (!held.empty() && handler.sample) {
      // `planes` points into `sound`, so both have to live until the handler returns.
      const FloatSound sound{held};
      const std::span<const std::uint8_t> planes[] = {sound.bytes()};
      handler.sample(ServerSound{SoundEncoding{}, 48'000, 2, false, planes, time});
    }
    if (failure) return unexpected(*failure);
    return {};
  }

 private:
  ScriptedSoundServer& server_;
};

Result<std::unique_ptr<SystemCapture>, ServerFailure> ScriptedSoundServer::capture(const SoundChoice& choice,
                                                                                   SystemSoundHandler handler) {
  const std::lock_guard lock(mutex_);
  // Stored before the failure check, so `choice` also shows a refused request, while `captures`
  // counts only successful ones.
  choice_ = choice;
  if (capture_failure) return unexpected(*capture_failure);
  ++captures_;
  handler_ = std::move(handler);
  return std::unique_ptr<SystemCapture>(std::make_unique<Capture>(*this));
}

// Does nothing until a capture has succeeded with this callback set.
void ScriptedSoundServer::sample(const ServerSound& sound) {
  std::unique_lock lock(mutex_);
  auto call = handler_.sample;
  lock.unlock();
  if (call) call(sound);
}

void ScriptedSoundServer::output(std::optional<DeviceLatency> figures) {
  std::unique_lock lock(mutex_);
  auto call = handler_.output;
  lock.unlock();
  if (call) call(figures);
}

void ScriptedSoundServer::stopped(const std::string& reason) {
  std::unique_lock lock(mutex_);
  auto call = handler_.stopped;
  lock.unlock();
  if (call) call(reason);
}

std::optional<SoundChoice> ScriptedSoundServer::choice() const {
  const std::lock_guard lock(mutex_);
  return choice_;
}

std::size_t ScriptedSoundServer::captures() const {
  const std::lock_guard lock(mutex_);
  return captures_;
}

std::size_t ScriptedSoundServer::stops() const {
  const std::lock_guard lock(mutex_);
  return stops_;
}

}  // namespace corvelin::record::sound
