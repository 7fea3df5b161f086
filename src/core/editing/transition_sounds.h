#pragma once
// Sounds tied to transitions: a short sound clip on an audio track plays around a transition's cut
// and follows the transition through every edit. The dispatcher records where each tied sound stood
// before a command and, after it, puts every sound back with its transition.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "core/commands/edit_command.h"
#include "core/editing/edit_context.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin {

// A tied transition as the project stood before a command.
struct TransitionSoundsAnchor {
  std::optional<Time> middle;             // the transition's middle; none without a window on its clips
  std::optional<Clip> sound_clip;         // the sound clip as it was; none when no audio track held it
  std::optional<std::string> track_id;    // the audio track that held it

  friend bool operator==(const TransitionSoundsAnchor&, const TransitionSoundsAnchor&) = default;
};

namespace TransitionSounds {

// By transition identifier.
using Anchors = std::map<std::string, TransitionSoundsAnchor>;

// Every transition of the video and audio tracks that carries a sound clip.
Anchors anchors(const Project& project);
// The clip identifiers the command names in its own fields.
IdSet clips_named_by(const EditCommand& command);
// After a successful command: sounds of removed transitions go, sounds whose transition moved follow
// it, sounds whose clip is gone are untied. `created_before` is the length of the context's created
// identifiers before the command.
void reconcile(Project& project, const Anchors& anchors, const IdSet& named, std::size_t created_before,
               EditContext& context);

}  // namespace TransitionSounds
}  // namespace corvelin
