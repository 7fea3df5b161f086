#pragma once
// The relay of one sound device that serves the recording room's live feed (its tap) and a take (the attached
// sink) at once. The tap gets every chunk first, called outside every lock, so a slow tap holds no capture lock
// and may call back into the relay; the take's sink gets the chunk under the relay's lock, so once `detach`
// returns no chunk reaches the old sink. Lock order: the relay's lock before a movie queue's.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/time/time.h"
#include "record/take/sources.h"

namespace corvelin::record {

using SoundTap = std::shared_ptr<const std::function<void(std::span<const float> samples, Time time)>>;

// How the device ended, if it did.
struct SoundEnd {
  std::optional<std::string> reason;
  friend bool operator==(const SoundEnd&, const SoundEnd&) = default;
};

class SoundRelay {
 public:
  // The relay's side of the device's sink.
  void sound(std::span<const float> samples, Time time);
  // The first end is kept and passed on; later ones are ignored.
  void ended(std::optional<std::string> reason);
  void set_delay(Time delay);

  // Hands the recorded delay, if any, to the new sink first, then replaces the attached sink.
  void attach(SoundSink sink);
  void detach();
  void set_tap(SoundTap tap);
  std::optional<SoundEnd> end() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Time> delay_;
  std::optional<SoundSink> sink_;
  std::optional<SoundEnd> ended_;
  SoundTap tap_;
};

}  // namespace corvelin::record
