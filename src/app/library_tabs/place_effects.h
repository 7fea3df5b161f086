#pragma once
// The Library items that add no clip of their own: an effect goes onto the selected clips, a transition onto the
// cut nearest the playhead, a light (glow or spotlight) onto the selected titles or camera takes. Like placing,
// each reads the project and answers with one edit batch by the user expecting the caller's revision, or with
// the sentence that refuses it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_batch.h"
#include "core/model/transition.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
struct Track;
}  // namespace corvelin

namespace corvelin::app::library_tabs::place {

// Where two enabled neighbours of a track meet, the first ending less than 2 ms from the second's start: at the
// second's start, from the first clip to the second.
struct Cut {
  Time time;
  std::string from;
  std::string to;

  friend bool operator==(const Cut&, const Cut&) = default;
};

// "Add Effect": an addEffect on each listed clip that can carry the effect (the sound list for a sound effect,
// the picture list otherwise; text clips never).
Result<EditBatch, std::string> add_effect(std::string_view effect_type, std::string_view item_name,
                                          const std::vector<std::string>& picture_clips,
                                          const std::vector<std::string>& sound_clips, const Project& project,
                                          std::int64_t revision);

// The track's cut nearest to the time and at most 5 s from it, the earlier of two as near; none without one.
std::optional<Cut> nearest_cut(const Track& track, Time around);

// "Add Transition": the same transition on the same cut of every unlocked video track that holds the take, the
// cut found near the selected clip's track or else near the playhead (seconds; NaN or below 0 counts as 0).
Result<EditBatch, std::string> add_transition(TransitionType type, const std::optional<std::string>& selected_clip,
                                              const Project& project, std::int64_t revision, double playhead);

// Glow ("glow") onto the titles and graphics among the clips, any other light id the spotlight onto the camera
// takes, through the inspector's edit of that switch.
Result<EditBatch, std::string> add_light(std::string_view light_id, const std::vector<std::string>& clips,
                                         const Project& project, std::int64_t revision);

}  // namespace corvelin::app::library_tabs::place
