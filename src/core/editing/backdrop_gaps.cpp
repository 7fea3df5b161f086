#include "core/editing/backdrop_gaps.h"

#include "core/editing/editing.h"

namespace corvelin::Editing {

// Not built yet: no backdrop is recorded, so none is reviewed.
std::vector<Backdrop> full_length_backdrops(const Project&) { return {}; }

void review_backdrops(const Project&, EditContext&) {}

std::optional<std::string> gap_warning(const Backdrop&, const Project&) { return std::nullopt; }

}  // namespace corvelin::Editing
