/*
 * Look edits change the copy from look_copy and hand it to store_look, so an edit that fails
 * before storing leaves the project's look as it was.
 */
#include "core/editing/look_edit_steps.h"

#include <fmt/format.h>

namespace corvelin::editing {

ProjectLook look_copy(const Project& project) { return project.look ? *project.look : ProjectLook{}; }

void store_look(Project& project, ProjectLook look) {
  // Clearing the last setting thus brings back "no look", and callers can test project.look alone.
  if (look.is_empty()) {
    project.look.reset();
  } else {
    project.look = std::move(look);
  }
}

Result<void, EditError> require_alternate_format(const Project& project, std::string_view name) {
  for (const OutputFormat& f : project.settings.alternateFormats)
    if (f.name == name) return {};
  return unexpected(
      EditError::not_found(fmt::format("output format {}; add it to settings.alternateFormats first", name)));
}

const Clip* clip_on_any_track(const Project& project, std::string_view id) {
  // With a repeated identifier, the order of this track list decides which clip is found.
  for (const Track* t : project.video_audio_and_look_tracks())
    for (const Clip& c : t->clips)
      if (c.id == id) return &c;
  return nullptr;
}

std::string two_decimal_seconds(Time time) { return fmt::format("{:.2f}", time.seconds()); }

}  // namespace corvelin::editing
