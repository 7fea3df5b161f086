/*
 * Answers each sound panel control with the same refusal sentence and never an edit, reading
 * neither the project, the targets, the control nor the value.
 */
#include "app/inspector/sound_edit.h"

#include "app/inspector/field_input.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::app::inspector::sound {

Result<timeline::Edit, std::string> make(const Project&, const Targets&, const SoundControl&, const FieldInput&) {
  return unexpected(std::string("That control isn't here yet."));
}

}  // namespace corvelin::app::inspector::sound
