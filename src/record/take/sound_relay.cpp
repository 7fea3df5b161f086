/*
 * Passes what a sound device delivers to a tap and to at most one attached sink, and remembers the
 * latest delay and the first end for users who come later.
 */
#include "record/take/sound_relay.h"

#include <utility>

namespace corvelin::record {

void SoundRelay::sound(std::span<const float> samples, Time time) {
  SoundTap tap;
  {
    const std::lock_guard lock(mutex_);
    // The copy keeps the function alive through the call when `set_tap` replaces it meanwhile, so
    // the old tap may still get a chunk after `set_tap` returns.
    tap = tap_;
  }
  if (tap && *tap) (*tap)(samples, time);
  const std::lock_guard lock(mutex_);
  if (sink_) sink_->sound(samples, time);
}

void SoundRelay::ended(std::optional<std::string> reason) {
  const std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = SoundEnd{reason};
  if (sink_) sink_->ended(std::move(reason));
}

void SoundRelay::set_delay(Time delay) {
  const std::lock_guard lock(mutex_);
  delay_ = delay;
  if (sink_) sink_->set_delay(delay);
}

void SoundRelay::attach(SoundSink sink) {
  const std::lock_guard lock(mutex_);
  if (delay_) sink.set_delay(*delay_);
  sink_ = std::move(sink);
}

void SoundRelay::detach() {
  const std::lock_guard lock(mutex_);
  sink_.reset();
}

void SoundRelay::set_tap(SoundTap tap) {
  const std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

std::optional<SoundEnd> SoundRelay::end() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace corvelin::record
