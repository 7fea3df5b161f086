#pragma once
// The ids an inspector panel's edits apply to. Only what the canvas's typing needs is here so far: the
// clips, their sounds and the sounds' tracks, and the flag that skips the sound clean-up service's consent
// question; the colour panel's lists and values come with the inspector.

#include <cstdint>
#include <string>
#include <vector>

namespace corvelin::app::inspector {

struct Targets {
  std::vector<std::string> clips;        // in selection order
  std::vector<std::string> sounds;       // the sound clips that go with them
  std::vector<std::string> sound_tracks;  // the tracks of those sounds, sorted, each once
  std::uint8_t flag = 0;

  // Only this clip.
  static Targets clip(std::string id) { return Targets{{std::move(id)}, {}, {}, 0}; }

  friend bool operator==(const Targets&, const Targets&) = default;
};

}  // namespace corvelin::app::inspector
