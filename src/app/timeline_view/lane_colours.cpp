/*
 * Turns lane roles, marker kinds and chip states into fixed colours. Each lookup depends on its
 * arguments alone and has a fallback, so every input gets a look.
 */
#include "app/timeline_view/lane_colours.h"

#include <array>
#include <cstddef>

namespace corvelin::app::timeline_view {
namespace {

// Indexed by the numeric value of LaneRole, so the entries must stay in the order of that enum.
constexpr std::array<Colour, 10> kLaneColours{
    drawing::hex(0x3D6FB8), drawing::hex(0x7A6A5C), drawing::hex(0x2F8F9A), drawing::hex(0x8B6FD6),
    drawing::hex(0xC4962E), drawing::hex(0x5F9F78), drawing::hex(0x4D7E8C), drawing::hex(0x5B8F4F),
    drawing::hex(0xB56D47), drawing::hex(0xE34611),
};

}  // namespace

Colour lane_colour(timeline::LaneRole role) {
  const auto index = static_cast<std::size_t>(role);
  return index < kLaneColours.size() ? kLaneColours[index] : kLaneColours[2];
}

MarkerLook marker_look(MarkerKind kind) {
  switch (kind) {
    // The prefix carries its own trailing space, so it can stand directly before the marker's
    // text.
    case MarkerKind::todo: return {drawing::hex(0x8A8F93), drawing::hex(0xCFD3D5), "\u2610 "};
    case MarkerKind::comment: return {drawing::hex(0xA78BFA), drawing::hex(0xD6CAFC), ""};
    case MarkerKind::marker:
    case MarkerKind::section:
    case MarkerKind::chapter: break;
  }
  return {drawing::hex(0xE34611), drawing::hex(0xD4D4D4), ""};
}

// Warning is tested first, so a chip with both flags set takes the warning colours.
ChipLook chip_look(bool warning, bool success) {
  if (warning) return {drawing::hex(0xFFB3A3), drawing::hex(0x2A0F0A, 0.9f), drawing::hex(0xE5533A, 0.4f)};
  if (success) return {drawing::hex(0x9FF0C2), drawing::hex(0x0E1F15, 0.9f), drawing::hex(0x2FD17A, 0.33f)};
  return {drawing::hex(0xEDEDED), drawing::hex(0x0A0A0A, 0.85f), drawing::hex(0xFFFFFF, 0.1f)};
}

}  // namespace corvelin::app::timeline_view
