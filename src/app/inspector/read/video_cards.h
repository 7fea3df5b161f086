#pragma once
// The Video tab of picture clips: camera, screen and other video, section cards, graphics placed from a
// template, HTML visuals and any other generated picture. Every clip gets its placement, fades and slow
// move; section cards their own card, media clips the crop; one selected graphic its own content.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "core/look/framing_words.h"

namespace corvelin {
struct Clip;
struct Project;
struct Tokens;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

enum class Axis : std::uint8_t { X, Y };

// Where a clip sits on one axis, as a placement row shows it.
using PositionReader = double (*)(const Clip& clip, Axis axis);

// The position of the clip's picture properties, 0.5 without them.
double picture_position(const Clip& clip, Axis axis);

// The sliders Scale, Position X, Position Y and Opacity: the shared value over the clips, with the
// positions read by `position`, and scale and opacity 1 for a clip without picture properties.
std::vector<Row> placement_rows(const std::vector<Found>& found, PositionReader position);

// The slow move the clip's keyframes make: a zoom when the first and last scales differ, else a pan the
// way the position moves most. None without both keyframe lists' first and last values of the right kind
// (finite numbers, finite points).
std::optional<MotionStyle> motion_of(const Clip& clip);

// The "Section Card" card, when every clip is a section card.
std::optional<Card> section_card_card(const Project& project, const std::vector<Found>& found, const Tokens& tokens);

// The Video tab's cards: with one template graphic its template cards first, with one HTML visual its
// visual cards first; then Section Card (when every clip is one), Placement, Fades, Slow Move, Crop (when
// every clip is a media clip), and for one other graphic a "Graphic" card of its props.
std::vector<Card> follow_video(const Project& project, const std::vector<Found>& found, const Tokens& tokens);

}  // namespace corvelin::app::inspector::read
