/*
 * Answers two questions without changing the project: which effects, transitions, layouts and
 * presets there are, and how loud the project's media and audio clips are. The catalogue is put
 * together from the effect registry, the preset lists and the fixed tables below. The loudness
 * answer works on one snapshot in two passes: the first looks up a measurement for each wanted
 * media item, and the second walks the audio tracks and derives each clip's level from what the
 * first one stored.
 */
#include "api/ops/loudness_effects.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/editing/audio_levels.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/packs.h"
#include "core/kit/title_presets.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid;
// the layout table and the animatable paths work the same way.
const std::vector<TransitionInfo>& transition_table() {
  static const std::vector<TransitionInfo> table = {
      {"dissolve", 0.5}, {"fadeToBlack", 1.1}, {"fadeFromBlack", 1.1}, {"push", 0.7},
      {"slide", 0.7},    {"cutSlide", 0.57},   {"wipe", 0.6},          {"zoom", 0.5},
  };
  return table;
}

const std::vector<LayoutInfo>& layout_table() {
  static const std::vector<LayoutInfo> table = {
      {"Full", "full"}, {"PiP right", "pipRight"}, {"PiP left", "pipLeft"}, {"Split", "split"}, {"Fill", "fill"},
  };
  return table;
}

// The parts in angle brackets are to be filled in by the reader of the list: an effect with ID
// "fx1" has its ceiling at "audio.effects.fx1.ceiling", the form limiter_ceiling looks up.
const std::vector<std::string>& animatable_paths() {
  static const std::vector<std::string> paths = {
      "video.transform.position",
      "video.transform.scale",
      "video.transform.rotation",
      "video.opacity",
      "video.crop.left",
      "video.crop.top",
      "video.crop.right",
      "video.crop.bottom",
      "audio.gainDB",
      "video.effects.<effectID>.<param>",
      "audio.effects.<effectID>.<param>",
  };
  return paths;
}

// Title and scene presets are separate types that share these four fields, so one template serves
// both.
template <class Preset>
PresetInfo info_of(const Preset& preset) {
  return PresetInfo{preset.id, preset.name, preset.summary, preset.pack};
}

// The lowest fixed ceiling of the clip's enabled limiters; a ceiling driven by keyframes has no one value.
std::optional<double> limiter_ceiling(const Clip& clip, const AudioProperties& audio, const EffectDefinition* limiter) {
  // No limiter in the registry means there is no definition to resolve parameters with, so no
  // ceiling is given.
  if (!limiter) return std::nullopt;
  std::optional<double> lowest;
  for (const Effect& effect : audio.effects) {
    // A disabled limiter doesn't hold the sound back, so its ceiling doesn't count.
    if (effect.type != "limiter" || !effect.enabled) continue;
    const auto keyed = clip.keyframes.find("audio.effects." + effect.id + ".ceiling");
    // Only this limiter is passed over; a second one with a fixed ceiling still counts. An entry
    // with an empty keyframe list is treated as not animated.
    if (keyed != clip.keyframes.end() && !keyed->second.empty()) continue;
    const auto params = limiter->resolved_params(effect);
    const auto ceiling = params.find("ceiling");
    if (ceiling == params.end()) continue;
    // Fixed ceilings of -1 and -3 give -3, whichever comes first. A ceiling that isn't a number is
    // ignored.
    if (const double* value = ceiling->second.as_number()) lowest = lowest ? std::min(*lowest, *value) : *value;
  }
  return lowest;
}

// Searched from the back, so among several loudness jobs for one item the one listed last decides.
// An item with no such job gets "none".
std::string job_state(const std::vector<JobStatus>& jobs, const std::string& media_id) {
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
    if (job->mediaID == media_id && job->kind == AnalysisKind::loudness) return std::string(word_of(job->state));
  }
  return "none";
}

}  // namespace

Result<EffectsRequest, DecodeError> JsonCodec<EffectsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // An absent type is valid and asks for every effect.
  return EffectsRequest{TRY(o.opt<std::string>("type"))};
}

Json JsonCodec<TransitionInfo>::write(const TransitionInfo& info) {
  return Json::from(ObjOut().put("type", info.type).put("defaultDuration", info.defaultDuration));
}

Json JsonCodec<LayoutInfo>::write(const LayoutInfo& info) {
  return Json::from(ObjOut().put("name", info.name).put("preset", info.preset));
}

Json JsonCodec<PresetInfo>::write(const PresetInfo& info) {
  return Json::from(
      ObjOut().put("id", info.id).put("name", info.name).put("summary", info.summary).put_opt("pack", info.pack));
}

Json JsonCodec<EffectsResult>::write(const EffectsResult& result) {
  return Json::from(ObjOut()
                        .put("effects", result.effects)
                        .put("transitions", result.transitions)
                        .put("layouts", result.layouts)
                        .put("animatable", result.animatable)
                        .put("titlePresets", result.titlePresets)
                        .put("scenePresets", result.scenePresets));
}

Result<EffectsResult, ServiceError> EffectsResult::catalog(const std::optional<std::string>& type) {
  const std::vector<EffectDefinition> all = EffectRegistry::standard().sorted();
  EffectsResult result;
  if (!type) {
    result.effects = all;
  } else {
    // Both sides are put in lower case, so "Limiter" finds "limiter".
    const std::string wanted = to_lower(*type);
    for (const EffectDefinition& definition : all) {
      if (to_lower(definition.type) == wanted) result.effects.push_back(definition);
    }
    // An unknown type is an error and not an empty list, and its message names every type the
    // caller could have meant.
    if (result.effects.empty()) {
      std::vector<std::string> types;
      for (const EffectDefinition& definition : all) types.push_back(definition.type);
      return unexpected(ServiceError::create(
          ServiceErrorCode::notFound,
          fmt::format("No effect called \"{}\". Known effects: {}.", *type, fmt::join(types, ", "))));
    }
  }
  // The type narrows only the effects; the lists from here on are returned whole either way.
  result.animatable = animatable_paths();
  result.transitions = transition_table();
  result.layouts = layout_table();
  for (const TitlePreset& preset : title_presets::all()) result.titlePresets.push_back(info_of(preset));
  for (const ScenePreset& preset : packs::scenes()) result.scenePresets.push_back(info_of(preset));
  return result;
}

namespace loudness_effects {

// An ID that the project doesn't hold is an error. Without an ID, every item with sound is
// reported, whereas an item asked for by ID is reported whether or not it has sound.
Result<LoudnessResult, ServiceError> loudness_media_id(EngineService& service,
                                                       const std::optional<std::string>& media_id) {
  const Project project = *service.coordinator()->snapshot().project;
  // Holds pointers into project.media, so the local project must stay alive and unchanged until
  // the last use.
  std::vector<const MediaItem*> measured_set;
  if (media_id) {
    const MediaItem* item = project.media_item(*media_id);
    if (!item) {
      return unexpected(
          ServiceError::create(ServiceErrorCode::notFound, fmt::format("No media with ID {}.", *media_id)));
    }
    measured_set.push_back(item);
  } else {
    for (const MediaItem& item : project.media) {
      if (item.hasAudio) measured_set.push_back(&item);
    }
  }

  // Fetched once for the whole loop, and consulted only for items that have no measurement.
  const std::vector<JobStatus> jobs = service.analysis()->jobs();
  LoudnessResult result;
  result.target = project.settings.loudnessTarget;
  result.truePeakCeiling = project.settings.truePeakCeiling;
  result.speechLoudness = project.settings.speechLoudness;
  // Keeps an entry for each wanted item, even an unmeasured one. The clip pass can so tell media
  // that wasn't asked for (no entry) from media without a measurement (an empty value).
  std::map<std::string, std::optional<Loudness>, std::less<>> measured;
  for (const MediaItem* item : measured_set) {
    const std::optional<Loudness> loudness = service.analysis()->loudness(*item);
    measured[item->id] = loudness;
    // Starts as "ready" with its three figures empty; the branch below either fills in the figures
    // or replaces the state by that of the loudness job.
    MediaLoudness media{item->id, item->path, std::nullopt, std::nullopt, std::nullopt, "ready"};
    if (loudness) {
      media.integratedLUFS = loudness->integratedLUFS;
      media.truePeakDBTP = loudness->truePeakDBTP;
      media.loudnessRange = loudness->loudnessRange;
    } else {
      media.state = job_state(jobs, item->id);
    }
    result.media.push_back(std::move(media));
  }

  const EffectDefinition* limiter = EffectRegistry::standard().definition("limiter");
  for (const Track& track : project.audioTracks) {
    for (const Clip& clip : track.clips) {
      const MediaContent* content = clip.content.as_media();
      // A clip without media, such as a title, has no sound of its own to measure.
      if (!content) continue;
      const auto found = measured.find(content->mediaID);
      // When one item was asked for, clips of other media are left out here.
      if (found == measured.end()) continue;
      // A clip that carries no audio properties is reported with the defaults, not left out.
      const AudioProperties audio = clip.audio.value_or(AudioProperties{});
      ClipLevel level;
      level.clipID = clip.id;
      level.mediaID = content->mediaID;
      level.track = track.name;
      level.gain = audio.gainDB;
      level.normalizeTo = audio.normalizeTo;
      const std::optional<Loudness>& loudness = found->second;
      // The gain needs both a target on the clip and a measurement of its media; without either it
      // stays empty.
      if (audio.normalizeTo && loudness) {
        level.normalizeGainDB = audio_levels::normalize_gain_db(*audio.normalizeTo, loudness->integratedLUFS);
      }
      // The peak is worked out for any measured clip, with or without a normalising target, since
      // levelled_peak is given all of the clip's audio properties.
      if (loudness) {
        level.peakDBTP =
            audio_levels::levelled_peak(audio, MeasuredSound{loudness->integratedLUFS, loudness->truePeakDBTP});
      }
      // From here on nothing depends on the measurement, so clips of unmeasured media still get
      // these fields and are still listed.
      level.limiterCeiling = limiter_ceiling(clip, audio, limiter);
      level.speech = audio_levels::is_speech(clip, track, project);
      // A muted track mutes its clips in the report. Such clips are marked and kept, so the caller
      // can still see their levels.
      level.muted = audio.muted || track.muted;
      result.clips.push_back(std::move(level));
    }
  }
  return result;
}

}  // namespace loudness_effects

namespace {

// The service argument has no name because the catalogue depends on the request alone and not on
// the open project.
const operation_catalogue::Registrar effects_operation(
    ServiceOperation::effects,
    operation_catalogue::typed<EffectsRequest>([](EngineService&, const EffectsRequest& request, const CallContext&) {
      return EffectsResult::catalog(request.type);
    }));

}  // namespace
}  // namespace corvelin
