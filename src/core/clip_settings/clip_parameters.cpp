/*
 * Works out the settings a clip really has at a moment, and which voice chain applies to it. The
 * two resolve functions copy the clip's stored properties, or defaults, and write each keyframed
 * value over them by its dotted path, leaving the clip itself unchanged. The voice chain lookups
 * let a clip's own chain replace its track's, and without_chains makes a copy of the project with
 * the chains on its audio tracks and their clips removed.
 */
#include "core/clip_settings/clip_parameters.h"

#include <array>
#include <cstddef>

#include "core/params/keyframes.h"

namespace corvelin {

namespace {

constexpr std::string_view kColourWheelsType = "colorWheels";

// The path split at its first three dots: "video.effects.fx1.a.b" gives video, effects, fx1 and a.b.
// None unless there are exactly four pieces.
std::optional<std::array<std::string_view, 4>> four_pieces(std::string_view path) {
  std::array<std::string_view, 4> pieces;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // The pieces are views into the caller's path, so they are valid only as long as that string
    // is.
    pieces[i] = path.substr(0, dot);
    path.remove_prefix(dot + 1);
  }
  pieces[3] = path;
  return pieces;
}

Effect* first_with_id(std::vector<Effect>& effects, std::string_view id) {
  for (Effect& e : effects)
    if (e.id == id) return &e;
  return nullptr;
}

// An effects path sets the key of the effect it names; anything else is ignored.
void set_effect_param(std::vector<Effect>& effects, std::string_view path, const ParamValue& value) {
  const auto pieces = four_pieces(path);
  if (!pieces || (*pieces)[1] != "effects") return;
  if (Effect* e = first_with_id(effects, (*pieces)[2])) e->params.insert_or_assign(std::string((*pieces)[3]), value);
}

// A value that is not a number leaves the setting as it was.
void set_number(double& setting, const ParamValue& value) {
  if (const double* n = value.as_number()) setting = *n;
}

bool chain_has_enabled_step(const std::optional<VoiceChain>& chain) { return chain && chain->is_active(); }

}  // namespace

bool clip_is_wheel_hue(const VideoProperties& video, std::string_view path) {
  const auto pieces = four_pieces(path);
  if (!pieces || (*pieces)[1] != "effects") return false;
  const std::string_view key = (*pieces)[3];
  if (key != "shadowsHue" && key != "midtonesHue" && key != "highlightsHue") return false;
  // The first effect with the id decides, even if a later one shares it. This matches
  // first_with_id, so the type is read from the same effect that the value is written to.
  for (const Effect& e : video.effects)
    if (e.id == (*pieces)[2]) return e.type == kColourWheelsType;
  return false;
}

// `t` counts from the clip's start, not the timeline's; hold_candidates subtracts the start before
// calling.
VideoProperties clip_resolved_video(const Clip& clip, Time t) {
  VideoProperties v = clip.video.value_or(VideoProperties{});
  for (const auto& [path, keyframes] : clip.keyframes) {
    if (!path.starts_with("video.")) continue;
    const std::optional<ParamValue> value = value_at(keyframes, t, clip_is_wheel_hue(v, path));
    // Without a value at this time, the clip's stored setting stays.
    if (!value) continue;
    if (path == "video.opacity") {
      set_number(v.opacity, *value);
    } else if (path == "video.crop.top") {
      set_number(v.crop.top, *value);
    } else if (path == "video.crop.left") {
      set_number(v.crop.left, *value);
    } else if (path == "video.crop.right") {
      set_number(v.crop.right, *value);
    } else if (path == "video.crop.bottom") {
      set_number(v.crop.bottom, *value);
    } else if (path == "video.transform.scale") {
      set_number(v.transform.scale, *value);
    } else if (path == "video.transform.rotation") {
      set_number(v.transform.rotation, *value);
    } else if (path == "video.transform.position") {
      if (const Point* p = value->as_point()) v.transform.position = *p;
    } else {
      // Every other video path ends up here. "video.effects.fx1.a.b" sets the key "a.b" on fx1,
      // while a path with fewer than four pieces or an unknown effect id changes nothing.
      set_effect_param(v.effects, path, *value);
    }
  }
  return v;
}

AudioProperties clip_resolved_audio(const Clip& clip, Time t) {
  AudioProperties a = clip.audio.value_or(AudioProperties{});
  for (const auto& [path, keyframes] : clip.keyframes) {
    if (!path.starts_with("audio.")) continue;
    const std::optional<ParamValue> value = value_at(keyframes, t, false);
    if (!value) continue;
    if (path == "audio.gainDB") {
      set_number(a.gainDB, *value);
    } else {
      // Apart from the gain, only effect parameters can be animated here; any other audio path is
      // ignored.
      set_effect_param(a.effects, path, *value);
    }
  }
  return a;
}

// The clip's chain replaces the track's as a whole; the two are not mixed step by step. A clip
// chain with no enabled step therefore still hides the track's. The track may be null, and the
// result points into the clip or the track.
const VoiceChain* voice_chain_effective(const Track* track, const Clip& clip) {
  if (clip.audio && clip.audio->voiceChain) return &*clip.audio->voiceChain;
  if (track && track->voiceChain) return &*track->voiceChain;
  return nullptr;
}

const VoiceStep* voice_chain_active_for(const Track* track, const Clip& clip, VoiceStepKind kind) {
  const VoiceChain* chain = voice_chain_effective(track, clip);
  return chain ? chain->active(kind) : nullptr;
}

const VoiceStep* voice_chain_running_for(const Track* track, const Clip& clip, VoiceStepKind kind) {
  const VoiceChain* chain = voice_chain_effective(track, clip);
  return chain ? chain->running(kind) : nullptr;
}

std::optional<Project> without_chains(const Project& project) {
  bool active = false;
  for (const Track& track : project.audioTracks) {
    if (chain_has_enabled_step(track.voiceChain)) active = true;
    for (const Clip& clip : track.clips)
      if (clip.audio && chain_has_enabled_step(clip.audio->voiceChain)) active = true;
    if (active) break;
  }
  // Spares the caller a full copy when no chain on the audio tracks is active. Once one is, the
  // copy loses every chain there, inactive ones included.
  if (!active) return std::nullopt;
  Project copy = project;
  for (Track& track : copy.audioTracks) {
    track.voiceChain.reset();
    for (Clip& clip : track.clips)
      if (clip.audio) clip.audio->voiceChain.reset();
  }
  return copy;
}

}  // namespace corvelin
