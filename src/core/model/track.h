#pragma once
// A track: one lane of the timeline (video, audio, or a look track of layout or zoom regions) with its
// clips, the transitions on them, the header switches, the ripple mode that says what ripple edits
// elsewhere do to it, and an optional voice chain for the speech on it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/model/clip.h"
#include "core/model/transition.h"
#include "core/params/voice_chain.h"

namespace corvelin {

enum class TrackKind { video, audio, layout, zoom };

template <>
struct EnumWords<TrackKind> {
  static constexpr std::string_view type_name = "TrackKind";
  static constexpr std::array words = {
      EnumWord<TrackKind>{TrackKind::video, "video"},
      EnumWord<TrackKind>{TrackKind::audio, "audio"},
      EnumWord<TrackKind>{TrackKind::layout, "layout"},
      EnumWord<TrackKind>{TrackKind::zoom, "zoom"},
  };
};

// The name a track of the kind gets when none is given: "Video", "Audio", "Layout", "Zoom".
std::string_view track_kind_default_name(TrackKind kind);

enum class RippleMode {
  cut,     // the track holds the take: a ripple edit cuts it with the take
  follow,  // its clips move with the take without being cut
  off,     // the track stays put
};

template <>
struct EnumWords<RippleMode> {
  static constexpr std::string_view type_name = "RippleMode";
  static constexpr std::array words = {
      EnumWord<RippleMode>{RippleMode::cut, "cut"},
      EnumWord<RippleMode>{RippleMode::follow, "follow"},
      EnumWord<RippleMode>{RippleMode::off, "off"},
  };
};

// The ripple mode a new track of that name gets: cut for the take's own tracks ("Screen", "Camera",
// "Mic", "Voice", "System audio", compared whole and without regard to case), follow for any other name.
// Only for new tracks: reading a track never looks at its name.
RippleMode ripple_mode_default_for_track_named(std::string_view name);

struct Track {
  std::string id;  // "trk_" and eight characters
  TrackKind kind = TrackKind::video;
  std::string name;
  std::vector<Clip> clips;  // kept in order of start by the edits; reading does not sort
  std::vector<Transition> transitions;
  bool muted = false;
  bool solo = false;
  bool locked = false;
  bool hidden = false;
  bool targeted = true;
  RippleMode rippleMode = RippleMode::cut;
  std::optional<VoiceChain> voiceChain;

  friend bool operator==(const Track&, const Track&) = default;
};

// As JSON: "kind" required and read first; "id" a fresh "trk" identifier and "name" the kind's default
// name when missing or null; "clips" and "transitions" empty, the switches false ("targeted" true) and
// "rippleMode" cut when missing or null; "voiceChain" optional. Everything written but an absent chain.
template <>
struct JsonCodec<Track> {
  static Result<Track, DecodeError> read(const Json& j);
  static Json write(const Track& t);
};

}  // namespace corvelin
