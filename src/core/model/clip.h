#pragma once
// A clip: one placed stretch of content on a track. Where it sits, what it shows, how its media plays (source start,
// speed, freeze, edge holding, looping), its picture and sound settings, the animation of its
// parameters, and a few labels. A plain value: edits work on copies, and whether an edit changed a clip
// is answered by comparing two clips over all their fields, the identifier included.
//
// Behaviour that other modules hang on clips lives in those modules as free functions.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/look/pointer.h"
#include "core/model/audio_properties.h"
#include "core/model/clip_content.h"
#include "core/model/picture_words.h"
#include "core/model/video_properties.h"
#include "core/params/keyframe.h"
#include "core/time/time.h"

namespace corvelin {

struct Clip {
  std::string id;  // "clip_" and eight characters
  std::optional<std::string> name;
  ClipContent content;
  Time start;
  Time duration;
  Time sourceStart;  // negative only when holdEdges is set
  double speed = 1;
  bool freezeFrame = false;
  // Three-state flags (read them through flag_or): before and after its media the clip holds the first
  // and last frame; past its media's end the media plays again from its start. Reading turns false
  // into absent, but a false set in memory is kept, compared and written.
  std::optional<bool> holdEdges;
  std::optional<bool> loop;
  bool enabled = true;
  std::optional<std::string> linkGroup;  // clips of one group are edited together
  std::optional<VideoProperties> video;
  std::optional<AudioProperties> audio;
  // Keyframes by parameter path ("video.opacity", "video.effects.<id>.<param>"), each list in stored order.
  std::map<std::string, std::vector<Keyframe>> keyframes;
  std::vector<std::string> tags;  // kit tags ("kit:color={brand.accent}") among them
  std::optional<PointerStyle> pointer;
  Depth depth = Depth::front;
  std::vector<std::string> alternates;  // media ids of takes the clip can swap between

  // A fresh "clip" identifier and every other field at its default.
  static Clip create(ClipContent content, Time start, Time duration);

  friend bool operator==(const Clip&, const Clip&) = default;
};

// Where the clip ends on the timeline: its start plus its duration, saturating.
inline Time end_of(const Clip& clip) { return clip.start + clip.duration; }

// As JSON, keyed by the field names. Reading first lifts kit references written into a title's style
// into kit tags, then reads: "id" (a fresh one when missing or null; an empty text is kept), "content"
// and "duration" required, "start" and "sourceStart" 0, "speed" 1, "freezeFrame" false, "enabled" true,
// "keyframes" and "tags" and "alternates" empty when missing or null; "holdEdges" and "loop" true or
// absent; "depth" text, front when missing, null or naming no depth. Writing leaves out absent optional
// fields, "depth" when front and "alternates" when empty.
template <>
struct JsonCodec<Clip> {
  static Result<Clip, DecodeError> read(const Json& j);
  static Json write(const Clip& c);
};

}  // namespace corvelin
