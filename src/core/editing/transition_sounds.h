#pragma once
// Sounds tied to transitions: a short sound clip on an audio track plays around a transition's cut
// and follows the transition through every edit. The dispatcher records where each tied sound stood
// before a command and, after it, puts every sound back with its transition.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/editing/edit_context.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin {

// A tied transition as the project stood before a command.
struct TransitionSoundsAnchor {
  std::optional<Time> middle;           // the transition's middle; none without a window on its clips
  std::optional<Clip> sound_clip;       // the sound clip as it was; none when no audio track held it
  std::optional<std::string> track_id;  // the audio track that held it

  friend bool operator==(const TransitionSoundsAnchor&, const TransitionSoundsAnchor&) = default;
};

namespace editing {

// Whether an audio track of this name holds sound effects: "SFX", or "SFX " and a whole number ("SFX 2",
// "sfx -1", "Sfx +07"), ignoring case.
bool is_sfx_track_name(std::string_view name);

// The index of an audio track that can take a clip over [start, start + duration): the first unlocked
// SFX track with room (an overlap under a millisecond at either end does not count), else a new
// follow track "SFX" (or "SFX {n}" when there are SFX tracks already) appended after the audio tracks.
// Never fails.
std::size_t free_sfx_track(Time start, Time duration, Project& project, EditContext& context);
// As above, turning down any SFX track for which `has_room(audio track index)` is false as well: for a
// caller that has clips of its own to add to the audio tracks before they are there.
std::size_t free_sfx_track(Time start, Time duration, Project& project, EditContext& context,
                           const std::function<bool(std::size_t)>& has_room);

}  // namespace editing

namespace transition_sounds {

// Puts a transition's sound clip on the timeline. A clip with the same identifier already there is
// taken out first, unless its track is locked: then it stays, with a note, and the answer is true. A
// clip starting before 0 loses its head up to 0; one that ends at or before 0 is not placed (false).
// It goes to the preferred audio track when that one is unlocked and has room, else to a free SFX
// track, after every clip starting at or before it.
bool place(Clip clip, const std::optional<std::string>& preferred_track_id, Project& project, EditContext& context);
// Clears the sound of the transition with this identifier; nothing when there is none.
void untie(std::string_view transition_id, Project& project);

// By transition identifier.
using Anchors = std::map<std::string, TransitionSoundsAnchor>;

// Every transition of the video and audio tracks that carries a sound clip.
Anchors anchors(const Project& project);
// After a successful command: sounds of removed transitions go, sounds whose transition moved follow
// it, sounds whose clip is gone are untied. `created_before` is the length of the context's created
// identifiers before the command.
void reconcile(Project& project, const Anchors& anchors, const IdSet& named, std::size_t created_before,
               EditContext& context);

}  // namespace transition_sounds
}  // namespace corvelin
