#pragma once
// What a grade control of the colour panel does to the graded media: the edit of a committed value, and
// the live looks while the control is held. The colour panel fills both in; until it lands every control
// answers "That control isn't here yet." and gives no live looks.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/inspector/field_input.h"
#include "app/inspector/grade_control.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::app::inspector::colour {

Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const Grade& control,
                                         const FieldInput& value);

// Each graded media item with the look effects it would have with the control at `point` (a puck's hue
// and amount) or else at `value`.
std::vector<std::pair<std::vector<Effect>, MediaItem>> held_looks(const Project& project, const Targets& targets,
                                                                  const Grade& control,
                                                                  const std::optional<std::pair<double, double>>& point,
                                                                  double value);

}  // namespace corvelin::app::inspector::colour
