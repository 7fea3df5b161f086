#pragma once
// What a held gain slider is moving, so the timeline can draw its sound lanes at the held gain before the
// edit is committed.

#include <optional>
#include <set>
#include <string>

namespace corvelin::app::inspector::live {
struct Hold;
}

namespace corvelin::app::inspector::sound {

struct HeldGain {
  std::set<std::string> tracks;
  std::set<std::string> clips;
  double gain = 0;  // dB

  friend bool operator==(const HeldGain&, const HeldGain&) = default;
};

// A clip's level moves its sound clips; a track level, or the sound panel's level of one track, moves those
// tracks. Any other slider moves no gain.
std::optional<HeldGain> held_gain(const live::Hold& hold);

}  // namespace corvelin::app::inspector::sound
