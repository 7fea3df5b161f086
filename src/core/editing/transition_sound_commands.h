#pragma once
// The sound a transition can carry: an existing clip on an audio track tied to it, or a new short clip
// of a media item made for it and placed around its cut. The transition commands use these to tie,
// make, change and remove such sounds; keeping a tied sound with its transition after later edits is
// the dispatcher's bookkeeping (transition_sounds.h).

#include <optional>
#include <string>
#include <string_view>

#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/json/json_value.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/model/transition_sound.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::editing {

// Whether the clip may become a transition's sound: it is on an audio track, no transition on that
// track leaves or enters it, and it is not already the sound of a transition.
Result<void, EditError> check_tieable(std::string_view clip_id, const Project& project);

// The media item a transition's sound plays, refused when it is missing or has no sound.
Result<MediaItem, EditError> sound_media(std::string_view media_id, const Project& project);

// Makes a clip of the sound's media (at -15 dB unless the sound gives a gain), starting at the
// transition's window start or at its middle plus the sound's offset, lasting the media's length (one
// second when unknown), places it on an audio track and ties it to the transition. The new clip's
// identifier, also added to the created identifiers.
Result<std::string, EditError> add_transition_sound(Project& project, const TransitionSound& sound,
                                                    std::string_view transition_id, EditContext& context);

// Changes the transition's sound from a patch value: null removes the sound clip and unties it; an
// object with "mediaID", "gainDB" and "offset" (each optional, null counting as absent) changes the
// tied clip, or makes one when there is none. Without a new offset the clip moves by how far the
// transition's middle moved from `old_middle`, when one is given.
Result<void, EditError> patch_transition_sound(Project& project, std::string_view transition_id, const JSONValue& value,
                                               std::optional<Time> old_middle, EditContext& context);

}  // namespace corvelin::editing
