#pragma once
// The rules every transition on a track keeps, shared by the commands that add and change transitions.

#include <optional>
#include <string_view>

#include "core/editing/edit_error.h"
#include "core/model/track.h"
#include "core/model/transition.h"
#include "core/result.h"

namespace corvelin::editing {

// Whether the transition may stand on the track: a positive length; at least one clip; its clips on
// the track; no other transition (the one with `excluded_id` aside) leaving the clip it leaves or
// entering the clip it enters; two clips that meet exactly; and clips long enough (a one-sided
// transition at most its clip long, a two-sided one at most twice the shorter clip). The first rule
// broken is the refusal.
Result<void, EditError> validate_transition(const Transition& transition, const Track& track,
                                            std::optional<std::string_view> excluded_id);

}  // namespace corvelin::editing
