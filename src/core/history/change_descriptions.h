#pragma once
// What changed in one clip between two revisions, in short English phrases ("moved +1.500s",
// "speed 1 -> 2", "tags intro -> intro,outro"), and the one-line summary of what a clip shows. People
// and coding agents read these texts, so they are fixed: change them only together with their readers.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/timeline_clips.h"
#include "core/model/audio_properties.h"
#include "core/model/clip.h"
#include "core/model/video_properties.h"
#include "core/params/effect.h"
#include "core/params/voice_chain.h"
#include "core/time/time.h"

namespace corvelin {

struct ChangeDescription {
  std::vector<std::string> details;  // never empty
  // Set only when the clip did nothing but move along its track: the later start minus the earlier.
  std::optional<Time> shift;

  friend bool operator==(const ChangeDescription&, const ChangeDescription&) = default;
};

namespace clip_changes {

// The phrases for a clip that changed from `before` to `after`, in a fixed order: track, place, speed,
// switches, content, name, link group, picture, sound, keyframes, tags; "settings" when nothing they
// cover changed. `names` maps media ids to display names (an unknown id shows as itself).
ChangeDescription describe(const PlacedClip& before, const PlacedClip& after,
                           const std::map<std::string, std::string>& names);

// One line on what the clip shows: the media's name, `text "..."`, "section card", "graphic {name}",
// "solid", "adjustment", or the layout or zoom region's summary.
std::string content(const Clip& clip, const std::map<std::string, std::string>& names);

// The picture and sound phrases of describe; empty when the two sides are equal. An absent side
// stands for the default settings.
std::vector<std::string> video_changes(const std::optional<VideoProperties>& before,
                                       const std::optional<VideoProperties>& after);
std::vector<std::string> audio_changes(const std::optional<AudioProperties>& before,
                                       const std::optional<AudioProperties>& after);

// Effects matched by id: "{label} +added -removed" (types, added ones first, each in list order), or
// "{label} settings" when the same effects differ otherwise.
std::string effect_change(const std::vector<Effect>& before, const std::vector<Effect>& after, std::string_view label);

// "off" without a chain or without an enabled step; else the enabled steps as "{kind} {strength}",
// joined by ", ".
std::string voice_chain_text(const std::optional<VoiceChain>& chain);

// A plain number as phrases write it (change_number_text).
std::string number(double x);
// At most `limit` characters (Unicode scalar values): a longer text keeps its first limit - 3
// characters and ends in "...". Never cuts inside a character; a malformed byte counts as one.
std::string shorten(std::string_view text, std::size_t limit);
// "none" without a text; else the text on one line (line feeds as " / "), shortened to 32
// characters, in double quotes.
std::string quoted(const std::optional<std::string>& text);

}  // namespace clip_changes

}  // namespace corvelin
