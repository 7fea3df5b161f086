#pragma once
// What a clip shows, in one short phrase for the read-outs: which file and which part of it, the words of a
// title, the template of a graphic, the fields of a section card, a solid colour, a layout or zoom region;
// and the kit part of a clip line, which names the kit tokens a clip uses.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/history/change_descriptions.h"
#include "core/model/clip.h"
#include "core/model/project.h"

namespace corvelin {

struct MediaItem;
struct Tokens;

namespace timeline_dump {

// Media id to display name (media_names of readout_lines.h).
using MediaNames = std::map<std::string, std::string>;

// The phrase: "screen.mov [00:01.000-00:07.000]", "text \"Intro\"", "section card 03 \"Intro\" 3 of 5",
// "solid #FF8800", ... followed by the layers or depth and the alternates badge.
std::string content(const Clip& clip, const Project& project, const MediaNames& names);
// The same with the clip's media item already looked up (null when the project has none): for callers that
// keep an index of the media, so a read-out does not search the media list for every clip.
std::string content(const Clip& clip, const MediaItem* item, const Project& project, const MediaNames& names);
// Appends the phrase to `out`, for a read-out that writes a line per clip.
void append_content(std::string& out, const Clip& clip, const MediaItem* item, const Project& project,
                    const MediaNames& names);

// A text longer than `limit` characters cut to its first limit - 3 and "...", so exactly `limit` long.
using clip_changes::shorten;

// "kit: " and each token use the clip makes, described and joined by ", "; none when it uses no token.
// Without tokens every use is looked up in an empty token map.
std::optional<std::string> kit_part(const Clip& clip, const Tokens* tokens);

}  // namespace timeline_dump

}  // namespace corvelin
