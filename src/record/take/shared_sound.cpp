/*
 * Lets a live feed and a take share one sound source through a relay that stays the same for the
 * object's whole life. Both ways in go through `run`, which starts the source only when it is not
 * running, and both ways out stop it only when the other user's flag is clear. The use mutex
 * covers the three flags and the starting and stopping of the source.
 */
#include "record/take/shared_sound.h"

#include <utility>

#include <fmt/format.h>

#include "record/capture/guard/catching.h"

namespace corvelin::record {

SharedSound::SharedSound(std::shared_ptr<SoundSource> source)
    : source_(std::move(source)), relay_(std::make_shared<SoundRelay>()) {}

std::shared_ptr<SharedSound> SharedSound::create(std::shared_ptr<SoundSource> source) {
  return std::shared_ptr<SharedSound>(new SharedSound(std::move(source)));
}

SharedSound::~SharedSound() {
  const std::lock_guard lock(use_mutex_);
  if (running_) stop_device();
}

void SharedSound::stop_device() {
  // Cleared before the call, so a `stop` that throws still leaves the device counted as stopped.
  running_ = false;
  (void)catching([&] { source_->stop(); });
}

Result<void, std::string> SharedSound::run() {
  // Asked before `running_`, because that flag stays true when a device ends by itself.
  if (const auto end = relay_->end()) {
    if (!end->reason) return unexpected(std::string("The sound source has stopped."));
    return unexpected(*end->reason);
  }
  if (running_) return {};
  auto started = catching([&] { return source_->start(SoundSink::relay(relay_)); });
  // The outer result carries an exception's text, the inner one the source's own refusal.
  if (!started) return unexpected(fmt::format("The capture call threw an exception ({}).", started.error()));
  if (!*started) return unexpected(std::move(started->error()));
  running_ = true;
  return {};
}

Result<void, std::string> SharedSound::warm(SoundTap tap) {
  const std::lock_guard lock(use_mutex_);
  relay_->set_tap(std::move(tap));
  auto ran = run();
  if (ran) warm_ = true;
  return ran;
}

void SharedSound::cool() {
  const std::lock_guard lock(use_mutex_);
  relay_->set_tap(nullptr);
  warm_ = false;
  if (running_ && !in_take_) stop_device();
}

bool SharedSound::gaps() { return source_->gaps(); }

Result<void, std::string> SharedSound::start(SoundSink sink) {
  const std::lock_guard lock(use_mutex_);
  auto ran = run();
  if (!ran) return ran;
  relay_->attach(std::move(sink));
  in_take_ = true;
  return {};
}

void SharedSound::stop() {
  const std::lock_guard lock(use_mutex_);
  relay_->detach();
  in_take_ = false;
  if (running_ && !warm_) stop_device();
}

}  // namespace corvelin::record
