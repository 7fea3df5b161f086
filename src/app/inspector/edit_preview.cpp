/*
 * Tries commands out on a project and compares the clean-up targets of two projects. A refused
 * preview loses its reason here: the caller learns just that there is no project to show.
 */
#include "app/inspector/edit_preview.h"

#include <algorithm>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/timeline/edits.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::edit {

std::optional<Project> preview_project(const Project& project, std::span<const EditCommand> commands) {
  auto previewed = timeline::preview(project, commands);
  if (!previewed) return std::nullopt;
  return std::move(*previewed);
}

bool sends_to_auphonic(const Project& before, const Project& after) {
  const std::vector<auphonic_jobs::AuphonicTarget> later = auphonic_jobs::targets(after);
  if (later.empty()) return false;
  // Both lists are sorted and hold each target once.
  const std::vector<auphonic_jobs::AuphonicTarget> earlier = auphonic_jobs::targets(before);
  // If before has file v and after has v and w, w isn't included, so the answer is true.
  return !std::includes(earlier.begin(), earlier.end(), later.begin(), later.end());
}

}  // namespace corvelin::app::inspector::edit
