#include "app/inspector/edit_change.h"

#include "app/inspector/template_change.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::edit {

Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const Field& field,
                                         const FieldInput& value) {
  const auto& graphic = std::get<Field::Template>(field.value);
  return template_change(project, targets.clips, graphic.control, value);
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
