#pragma once
// The ids an inspector panel's edits apply to. Each reader fills the lists its edits read; the rest stay
// empty.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvelin::app::inspector {

struct Targets {
  std::vector<std::string> clips;         // the clips the edits change, in selection order
  std::vector<std::string> sounds;        // the sound clips that go with them
  std::vector<std::string> sound_tracks;  // the tracks of those sounds, sorted, each once
  std::vector<std::string> graded;        // the media items a grade control changes
  std::vector<std::string> copy_to;       // the takes a grade is copied to
  std::vector<std::string> voice_tracks;  // the tracks a voice chain edit changes
  std::vector<std::string> voice_clips;   // the clips it changes instead, when they carry their own chains
  std::vector<std::string> picked;        // the clips picked in the sound panel
  std::map<std::string, double> values;   // measured loudness in LUFS by media id
  std::uint8_t flag = 0;                  // set: apply without asking the sound clean-up service's consent

  // Only this clip.
  static Targets clip(std::string id) {
    Targets t;
    t.clips.push_back(std::move(id));
    return t;
  }

  friend bool operator==(const Targets&, const Targets&) = default;
};

}  // namespace corvelin::app::inspector
