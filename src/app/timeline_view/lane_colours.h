#pragma once
// The timeline's colours, converted once: the lane colour of each role (its blocks, a create drag's ghost,
// a rendering graphic's front), the marker kinds' sticks, texts and prefixes, the render chips' colours
// and the surface's recurring greys.

#include <string_view>

#include "app/drawing/drawing.h"
#include "app/timeline/lanes.h"
#include "core/model/marker.h"

namespace corvelin::app::timeline_view {

using drawing::Colour;

inline constexpr Colour kBackground = drawing::hex(0x0A0A0A);
inline constexpr Colour kRulerLine = drawing::hex(0x181818);
inline constexpr Colour kTick = drawing::hex(0x2E2E2E);
inline constexpr Colour kSecondaryText = drawing::hex(0x8A8A8A);
inline constexpr Colour kViolet = drawing::hex(0xA78BFA);
inline constexpr Colour kPlayhead = drawing::hex(0xF0562A);

// The role's colour; roles past the table read as B-roll's.
Colour lane_colour(timeline::LaneRole role);

struct MarkerLook {
  Colour stick;
  Colour text;
  std::string_view prefix;
};
MarkerLook marker_look(MarkerKind kind);

struct ChipLook {
  Colour text;
  Colour fill;  // alpha before the chip's own
  Colour border;
};
ChipLook chip_look(bool warning, bool success);

}  // namespace corvelin::app::timeline_view
