#pragma once
// Which analyses a project's media need, worked out from the project and the current settings alone. The
// answer is a flat list in the order the media-analysis facade submits it; submitting skips what is cached
// and joins what is queued, so the list is made afresh every time and remembers nothing of earlier calls.

#include <optional>
#include <string>
#include <vector>

#include "core/model/cutout.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/analysis_model/analysis_types.h"
#include "media/jobs/thread_class.h"

namespace corvelin {

struct Project;

// One analysis to make.
struct AnalysisNeedsNeed {
  std::string media_id;
  // utility for media in use, background for media no clip uses; a transcript the item's own flag asks
  // for is utility either way.
  Qos priority = Qos::background;
  // A matte need's mode as the timeline asks for it; absent for every other kind.
  std::optional<CutoutMode> matte_mode;
  // An isolated-voice need's clean-up; absent means the settings' own voice model.
  std::optional<VoiceModel> voice_model;
  AnalysisKind kind = AnalysisKind::thumbnails;

  // The settings to submit the need with: the base with `matte_props` following `matte_mode` and
  // `voice_model` replaced, each where the need says; none when that copy equals the base.
  static std::optional<AnalysisSettings> settings(const AnalysisNeedsNeed& need, const AnalysisSettings& base);

  friend bool operator==(const AnalysisNeedsNeed&, const AnalysisNeedsNeed&) = default;
};

struct AnalysisNeeds {
  // The needs in submission order: media in use first, then the rest, each in list order; per item the
  // kinds converted, thumbnails, waveform, loudness, transcript, and for media in use proxy, mattes and
  // isolated voices. Linear in clips plus media; reads the project without copying any of it.
  static std::vector<AnalysisNeedsNeed> needs(const Project& project, const AnalysisSettings& settings);

  // The ids of the unmuted audio tracks that pass the speech test, in audio-track order; when none passes,
  // every unmuted audio track's id.
  static std::vector<std::string> speech_track_ids(const Project& project);
};

}  // namespace corvelin
