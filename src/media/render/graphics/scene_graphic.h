#pragma once
// One rendered graphic of a clip as the frame composer draws it: where its cached frames live, its size, and
// whether and how it carries a frosted-glass shape. The graphics cache fills these and draws the frames; until
// it does, a graphic shows no frame and has no glass boxes.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/colour/rgba.h"
#include "core/model/picture_words.h"
#include "core/time/time.h"

namespace corvelin::graphics {

// The glass settings of a graphic with a glass shape.
struct GraphicGlass {
  std::optional<RGBA> tint;  // its alpha is not used
  double blur = 0;           // reference pixels
  double strength = 0;       // 0 to 1
  double edge = 0;           // 0 to 1
  bool strength_given = false;
  std::uint8_t shadow = 0;  // 0 none, 1 one soft layer, 2 two layers

  friend bool operator==(const GraphicGlass&, const GraphicGlass&) = default;
};

// The glass box of one frame, in graphic pixels with the origin top-left.
struct GlassBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const GlassBox&, const GlassBox&) = default;
};

// What is known of a frame's glass: nothing (no description), no glass in that frame, or its box.
struct MaskBoxUnknown {
  friend bool operator==(const MaskBoxUnknown&, const MaskBoxUnknown&) = default;
};
struct NoGlass {
  friend bool operator==(const NoGlass&, const NoGlass&) = default;
};
using MaskBox = std::variant<MaskBoxUnknown, NoGlass, GlassBox>;

struct SceneGraphic {
  std::string key;  // the graphic store's key of the cached frames
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool has_glass = false;       // the cached frames carry a glass shape below the picture
  bool glass_whole = false;     // the whole frame is the glass shape
  bool finished_layer = false;  // the frames are the clip's whole finished layer (moving text)
  std::optional<Depth> depth;   // the depth of the graphic layer it draws, for layered graphics
  GraphicGlass glass;

  // The frame shown `local_time` into the clip; none before the cache knows the graphic's frames.
  static std::optional<std::uint32_t> index(const SceneGraphic& graphic, Time local_time);
  // The glass box of a frame.
  static MaskBox mask_box(const SceneGraphic& graphic, std::uint32_t frame);

  friend bool operator==(const SceneGraphic&, const SceneGraphic&) = default;
};

// The process-wide store of cached graphic frames.
namespace graphic_store {

// Whether the graphic's cached frames and their description are in place.
bool is_ready(const std::string& key);

}  // namespace graphic_store

}  // namespace corvelin::graphics
