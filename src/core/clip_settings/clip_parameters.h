#pragma once
// A clip's settings as they stand at a moment, and the voice chain that treats a clip's sound.
//
// The resolvers give a clip's picture and sound settings with every keyframed setting at its value at a
// time from the clip's start: the frame composer, the sound envelope, the look baker and the quality
// checks read a clip through them. The chain functions say which voice chain applies to a clip (its own
// over its track's) and which of its steps act, and give a project stripped of chains for playing or
// measuring the untreated sound.

#include <optional>
#include <string_view>

#include "core/model/audio_properties.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/model/track.h"
#include "core/model/video_properties.h"
#include "core/params/voice_chain.h"
#include "core/time/time.h"

namespace corvelin {

// Whether the path is a colour-wheel hue of one of the picture's effects ("video.effects.{id}.shadowsHue",
// midtonesHue or highlightsHue of an effect whose first match by id is a "colorWheels" grade), whose
// keyframes then move along the shorter arc of the hue circle. The path's first piece is not checked.
bool clip_is_wheel_hue(const VideoProperties& video, std::string_view path);

// The clip's picture settings (the defaults when it has none) with every "video." lane applied at `t`:
// opacity, crop sides, scale and rotation take numbers, the position a point, and
// "video.effects.{id}.{key}" sets that key of the first effect with the id, whatever the value's kind.
// A value of the wrong kind, an effect id not on the clip and any other path are ignored.
VideoProperties clip_resolved_video(const Clip& clip, Time t);

// The same for the sound: "audio.gainDB" takes a number and "audio.effects.{id}.{key}" sets a sound
// effect's key.
AudioProperties clip_resolved_audio(const Clip& clip, Time t);

// The chain that treats the clip's sound: the clip's own when its sound settings carry one (whatever it
// holds: an empty chain does not fall back), else the track's when a track is given and carries one;
// null when neither does. The pointer borrows from the clip or the track.
const VoiceChain* voice_chain_effective(const Track* track, const Clip& clip);
// The first enabled step of the kind in the effective chain; null without a chain or such a step.
const VoiceStep* voice_chain_active_for(const Track* track, const Clip& clip, VoiceStepKind kind);
// The step of the kind that really runs in the effective chain (re-synthesis bypasses De-reverb and
// Denoise); null without a chain or such a step.
const VoiceStep* voice_chain_running_for(const Track* track, const Clip& clip, VoiceStepKind kind);

// None when no chain of an audio track or of a clip on one has an enabled step; else a copy of the
// project with every such chain removed, active or not. Video and look tracks stay as they are.
std::optional<Project> without_chains(const Project& project);

}  // namespace corvelin
