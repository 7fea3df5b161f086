#pragma once
// The lookups every check shares: the clip under a time on a track, and media items by id.

#include <map>
#include <string_view>

#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/model/track.h"

namespace corvelin::quality_check {

// The project's media items by id; of repeated ids the first wins. It points into the project.
using MediaIndex = std::map<std::string_view, const MediaItem*, std::less<>>;
MediaIndex media_index(const Project& project);

// The first clip of the track, in stored order, whose span [start, start + duration) holds `t`: only that clip
// counts, even where a later one also holds `t`.
const Clip* clip_under(const Track& track, Time t);

// The media item a clip shows, when it shows media and the index has it.
const MediaItem* media_of(const Clip& clip, const MediaIndex& media);

// The top-most enabled screen-recording clip under `t` on a visible video track; tracks showing anything else
// are passed over.
const Clip* top_screen_clip(Time t, const Project& project, const MediaIndex& media);

}  // namespace corvelin::quality_check
