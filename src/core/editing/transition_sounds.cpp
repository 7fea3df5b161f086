#include "core/editing/transition_sounds.h"

namespace corvelin::TransitionSounds {

// Not built yet: nothing is tied, so nothing needs reconciling.
Anchors anchors(const Project&) { return {}; }

IdSet clips_named_by(const EditCommand&) { return {}; }

void reconcile(Project&, const Anchors&, const IdSet&, std::size_t, EditContext&) {}

}  // namespace corvelin::TransitionSounds
