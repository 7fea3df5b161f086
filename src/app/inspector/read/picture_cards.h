#pragma once
// Small readers of the picture: the crop of the selected clips, the fade of the whole picture and mix, the
// project-wide motion settings, the framing rows of one canvas source and the output's reframe row. The
// project-wide ones read the project's look; a project without one reads as every setting at its default.

#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"

namespace corvelin {
struct ItemFraming;
struct Project;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

// "Crop", scoped to "this clip" or "these clips": a slider per edge (left, top, right, bottom) with the
// shared crop of that edge, 0 for a clip without picture properties.
Card crop_card(const std::vector<Found>& found);

// "Fade", scoped to "whole picture and mix": the look's fade in and out in seconds, 0 when unset.
Card fade_card(const Project& project);

// "Motion", scoped "project-wide": the motion blur (0.5 unless set) and whether the fill follows the
// pointer (on unless turned off), the latter disabled unless the look fills the canvas.
Card motion_card(const Project& project);

// Corners, Border, Border Colour (only with a border) and Shadow of one source. The camera's corners round
// up to 0.5, the screen's and a visual's to 0.1.
std::vector<Row> framing_rows(LayoutSource source, const ItemFraming& framing);

// Fit or fill: "fill" when the look fills, disabled without a look or with the output aspect "original".
Row reframe_row(const Project& project);

}  // namespace corvelin::app::inspector::read
