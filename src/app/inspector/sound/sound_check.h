#pragma once
// How far the background work behind the voice chain has got, as one value the sound mode compares whole:
// the voice renders, the files' measured loudness, what the automatic settings picked and each job of the
// outside voice clean-up.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/media_jobs/auphonic_jobs.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin {
struct Project;
namespace seams {
class AnalysisSource;
}
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::inspector::sound {

// A voice render of one recording.
struct VoiceStage {
  enum class Kind : std::uint8_t { Pending, Ready, Failed };
  Kind kind = Kind::Pending;
  std::string text;  // Failed only: why

  static VoiceStage pending() { return {Kind::Pending, {}}; }
  static VoiceStage ready() { return {Kind::Ready, {}}; }
  static VoiceStage failed(std::string why) { return {Kind::Failed, std::move(why)}; }

  friend bool operator==(const VoiceStage&, const VoiceStage&) = default;
};

// One voice file the outside clean-up would process.
struct AuphonicCheck {
  auphonic_jobs::TargetState state;
  std::string name;  // the file name: the path after its last "/"
  std::string path;
  double seconds = 0;  // the recording's length; 0 when unknown
  auphonic::AuphonicPreset preset = auphonic::AuphonicPreset::StudioVoice;

  friend bool operator==(const AuphonicCheck& a, const AuphonicCheck& b);
};

struct SoundCheck {
  std::map<std::string, VoiceStage> voices;  // by media id: the denoised voice
  std::map<std::string, double> measured;    // by media id: integrated loudness, LUFS
  std::uint64_t unmeasured = 0;              // normalised recordings without a loudness yet
  std::map<std::string, std::pair<std::string, std::string>> denoise_notes;   // file name, note
  std::map<std::string, VoiceStage> dereverbs;                                // the de-reverbed voice
  std::map<std::string, std::pair<std::string, std::string>> dereverb_notes;  // file name, automatic text
  std::map<std::string, AuphonicCheck> auphonic;
  bool allowed = false;  // the person has allowed uploads for this project
  // When a clip runs the denoise and the denoiser's model isn't on this computer: that, and how to install it.
  std::optional<std::string> denoiser_missing;

  // Something is still under way: a file to measure, a render pending, or a job not yet at its end.
  bool busy() const;
  // What has finished, so that finishing work changes the sound's fingerprint: "voice {}", "dereverb {}",
  // "auphonic {} {}" (media id, preset word) and "measured {}", each group in media-id order.
  std::vector<std::string> heard() const;

  friend bool operator==(const SoundCheck&, const SoundCheck&) = default;
};

// Gathers the check from the analysis cache and the project's Auphonic folder: each recording on the audio
// tracks is looked at once per map, by the first clip (in track order) that calls for an entry. Reads
// files, so it runs off the UI thread; a missing analysis, report or media item leaves its entry out.
SoundCheck check(const Project& project, seams::AnalysisSource& analysis, const project_folder::ProjectFolder& folder);

}  // namespace corvelin::app::inspector::sound
