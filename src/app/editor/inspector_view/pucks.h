#pragma once
// The colour wheels' pucks: where a pointer lies on a wheel's painted square, a press (a double click sends
// the puck home keeping its hue; a single press holds the puck at the pointer and previews it) and the
// moves of a held puck. The release is the slider drag's: it commits the held point once.

#include <optional>
#include <utility>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/inspector/field.h"
#include "ui/core/context.h"
#include "ui/style/geometry.h"

namespace corvelin::app::editor::colour_view {

// The pointer as a fraction of the field's painted square; none before it was painted or for a pointer
// that is not a number.
std::optional<std::pair<double, double>> puck_at(const controls::NamedMarks& marks, const inspector::Field& field,
                                                 ui::Point pointer);

void puck_press(Editor& e, const inspector::Field& field, int click_count, ui::Point pointer, ui::Context<Editor>& cx);
// A move of the held puck: the point under the pointer, previewed when it differs from the one held.
void puck_move(Editor& e, ui::Point pointer, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::colour_view
