#pragma once
// Placing media files on the timeline (the placeMedia command, in edit_operations.h): each file's picture and
// sound routed to the track their role calls for, and a new picture clip's first framing.

#include <functional>
#include <optional>

#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/kit/sticker_anchor.h"
#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/model/track.h"
#include "core/model/track_location.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::editing {

// The track for a clip of that role and kind (video or audio) over [at, at + duration): the role's
// standard track when it is there and unlocked, busy or not; else the first unlocked track of the kind
// (with `avoid_overlap`, the first with room there); else a new track, under the standard name when
// the role has one. Fails only as adding the track may.
Result<TrackLocation, EditError> route_track(Project& project, MediaRole role, TrackKind kind, Time at, Time duration,
                                             bool avoid_overlap, EditContext& context);
// As above, turning down in the search for room any track for which `has_room(location)` is false:
// for a caller that still holds clips of its own to add.
Result<TrackLocation, EditError> route_track(Project& project, MediaRole role, TrackKind kind, Time at, Time duration,
                                             bool avoid_overlap, EditContext& context,
                                             const std::function<bool(TrackLocation)>& has_room);

// A new picture clip's framing: with an anchor, at that place of the canvas at a size that covers at
// most 30 % of its height and 40 % of its width and no more than twice the file's own pixels; with
// `pop`, the scale pops in and out (not on clips under 0.8 s). Without either, nothing changes.
void place(Clip& clip, const MediaItem& item, std::optional<StickerAnchor> anchor, bool pop, const Project& project);

}  // namespace corvelin::editing
