#include "app/inspector/edit_change.h"

#include "app/inspector/template_change.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::edit {

Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const Field& field,
                                         const FieldInput& value) {
  // Only the template controls have an editor so far.
  const auto* control = std::get_if<TemplateControl>(&field.payload);
  if (!control) return unexpected(std::string("That control isn't here yet."));
  return template_change(project, targets.clips, *control, value);
}

Result<Change, std::string> change(const Project& project, const Targets& targets, const Field& field,
                                   const FieldInput& value) {
  timeline::Edit edit = TRY(make(project, targets, field, value));
  if (edit.commands.empty()) return Change{Change::Unchanged{}};
  const Project previewed = TRY(timeline::preview(project, edit.commands));
  if (previewed == project) return Change{Change::Unchanged{}};
  // No field built so far can start sending a voice to the sound clean-up service, so there is no consent
  // question to ask here yet.
  return Change{Change::Apply{std::move(edit)}};
}

}  // namespace corvelin::app::inspector::edit
