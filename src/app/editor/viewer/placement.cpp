/*
 * Both functions take the same path: the margin comes off each side of the stage to leave the
 * room, the smaller of the two side ratios becomes the scale, and the spare room is halved to
 * centre the picture. They differ in their origin and in what they return when nothing fits.
 */
#include "app/editor/viewer/placement.h"

#include <algorithm>

namespace corvelin::app::editor {
namespace {

// Also false for NaN.
bool is_positive(double v) { return v > 0; }

}  // namespace

PicturePlace place_picture(const std::optional<ui::Bounds>& stage, double picture_width, double picture_height) {
  if (!stage) return {};
  const double room_width = static_cast<double>(stage->size.width) - 2 * kStageMargin;
  const double room_height = static_cast<double>(stage->size.height) - 2 * kStageMargin;
  if (!is_positive(room_width) || !is_positive(room_height) || !is_positive(picture_width) ||
      !is_positive(picture_height))
    return {};
  // The smaller ratio keeps both sides inside the room. For 3840 x 2160 in a 1000 x 600 stage the
  // room is 972 x 572, the ratios are 0.253125 and about 0.265, and the height becomes 546.75.
  const double scale = std::min(room_width / picture_width, room_height / picture_height);
  const double width = picture_width * scale;
  const double height = picture_height * scale;
  // An infinite picture width passes the first test, but its scale is 0 and infinity times 0 is
  // NaN, which is caught here.
  if (!is_positive(width) || !is_positive(height)) return {};
  return {false,
          {(room_width - width) * 0.5 + kStageMargin, (room_height - height) * 0.5 + kStageMargin, width, height}};
}

Rect fit_picture(const ui::Bounds& stage, double picture_width, double picture_height) {
  const double room_width = static_cast<double>(stage.size.width) - 2 * kStageMargin;
  const double room_height = static_cast<double>(stage.size.height) - 2 * kStageMargin;
  Rect rect{static_cast<double>(stage.origin.x) + kStageMargin, static_cast<double>(stage.origin.y) + kStageMargin, 0,
            0};
  if (!is_positive(room_width) || !is_positive(room_height) || !is_positive(picture_width) ||
      !is_positive(picture_height))
    return rect;
  const double scale = std::min(room_width / picture_width, room_height / picture_height);
  rect.width = picture_width * scale;
  rect.height = picture_height * scale;
  rect.x += (room_width - rect.width) * 0.5;
  rect.y += (room_height - rect.height) * 0.5;
  return rect;
}

}  // namespace corvelin::app::editor
