#pragma once
// The slider bar and its drag: the bar draws the value's place (filled from the reference, a thumb on the
// value) and registers its bounds under the field's slider mark, which is all that ties a pointer to a bar.

#include <optional>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/inspector/slider.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::editor::inspector_view {

// Where along its bar an x lies, unclamped: 0 at the left edge, 1 at the right (a bar under 1 px wide
// counts as 1 px). None when the bar was never painted or x is not a number.
std::optional<double> slider_fraction(const controls::NamedMarks& marks, const inspector::Field& field, double x);

// The filled part of the track, from the reference's place to the value's, and the thumb's place; none
// while no value is shown (nothing is filled and there is no thumb).
struct BarFill {
  double value = 0;      // the thumb's fraction
  double reference = 0;  // where the fill starts
};
std::optional<BarFill> bar_fill(const inspector::Slider& slider, bool has_value, double shown);

// Pushes the held value to the viewer's live overrides; the viewer repaints only when something was set.
void preview_hold(OpenProject& open);

// The bar of one slider; a disabled bar neither shows the pointing hand nor takes presses.
ui::Div slider_bar(Editor& e, const inspector::Slider& slider, bool has_value, double shown, bool disabled,
                   ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
