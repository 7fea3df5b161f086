/*
 * Gives the answers of the colour panel's grade controls: a committed value yields a message in
 * place of an edit, and a held control yields no looks, whatever the arguments.
 */
#include "app/inspector/grade_edit.h"

#include "app/inspector/field_input.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::app::inspector::colour {

Result<timeline::Edit, std::string> make(const Project&, const Targets&, const Grade&, const FieldInput&) {
  return unexpected(std::string("That control isn't here yet."));
}

std::vector<std::pair<std::vector<Effect>, MediaItem>> held_looks(const Project&, const Targets&, const Grade&,
                                                                  const std::optional<std::pair<double, double>>&,
                                                                  double) {
  // Hold::preview returns false on an empty list, before it touches the overrides.
  return {};
}

}  // namespace corvelin::app::inspector::colour
