#pragma once
// The Grade tab of the colour panel: the grade of the take on show (the earlier product's grade model,
// read from and written back to the take's media look) as the inspector's cards; what a control's new
// value does to a grade; the edit a committed change makes (one batch over every graded take, or the copy
// of one take's grade onto the ticked ones); the live looks while a control is held; and where a dragged
// puck lands on its wheel.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/inspector/field_input.h"
#include "app/inspector/grade_control.h"
#include "app/inspector/panel.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/params/colour_wheels.h"
#include "core/result.h"
#include "format/sv/sv_look_grade.h"

namespace corvelin {
struct MediaItem;
struct Project;
}  // namespace corvelin

namespace corvelin::app::inspector::colour {

class ColourState;

// The colour panel of the take on show (none: the "no camera take" note), with the Grade or the Takes
// tab's cards. `identity` names the snapshot, as for ColourState.
Panel read(const Project& project, std::uint64_t identity, ColourState& state, Tab tab,
           const std::optional<std::string>& take);

// Applies the control's value to the grade; the refusal text when the value is not of the control's kind.
Result<void, std::string> change(format::SVLookGrade& grade, const Grade& control, const FieldInput& value);

// "Change Grade" with the commands that put the changed grade on every graded take (ids without a media
// item skipped), or "Copy Grade" with those that put the first graded take's grade on the copy-to takes.
Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const Grade& control,
                                         const FieldInput& value);

// The look effects each graded media item would have with the control at `point` (a puck's hue and
// amount) or else at `value`, with the item as it is; ids without a media item, or whose change is
// refused, are left out.
std::vector<std::pair<std::vector<Effect>, MediaItem>> held_looks(const Project& project, const Targets& targets,
                                                                  const Grade& control,
                                                                  const std::optional<std::pair<double, double>>& point,
                                                                  double value);

// The slider of a Light or Colour adjustment.
Row adjust(const format::SVLookGrade& grade, std::string_view name, std::string_view label, std::uint16_t decimals);

// A grade section's card: its title, rows and head.
Card section_card(const std::set<format::SVGradeSection>& compare, const format::SVLookGrade& grade,
                  format::SVGradeSection section, std::string subtitle, std::vector<Row> rows);

// The hue and amount of a puck dragged to (x, y), fractions of the wheel picture (y downward): whole
// degrees in 0..360 and a whole amount; the previous hue with amount 0 at the centre or off the picture.
colour_wheels::HueAndAmount puck_value(double x, double y, double previous_hue);

}  // namespace corvelin::app::inspector::colour
