#pragma once
// One cache entry of a graphic clip as the frame composer and the frame sources use it: where its movie lives,
// its size and frame grid, how the composer uses its frames and whether it carries frosted glass. Also the
// small shared words of the graphics cache (stages, priorities) and the job quality of service a thread works at.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/colour/rgba.h"
#include "core/json/enum_words.h"
#include "core/model/picture_words.h"

namespace corvelin::text {
struct Font;
}

namespace corvelin::graphics {

class GraphicRenderer;

// How the frame composer uses an entry's frames: as the clip's source picture, or as its finished layer.
enum class GraphicStage : std::uint8_t { source = 0, layer = 1 };
// The word of a stage in key texts and "entry.json".
std::string_view stage_word(GraphicStage stage);

enum class GraphicPriority : std::uint8_t { background = 0, export_ = 1 };

// Frosted glass in or under a graphic. The material reads `tint` (whose alpha is unused), `strength` and
// `strength_given`; the cache's records carry the rest.
struct GraphicGlass {
  std::uint8_t kind = 0;  // 0 panels marked by the page, 1 the whole layer
  std::optional<RGBA> tint;
  double tint_alpha = 0;
  double blur = 0;      // reference pixels
  double shade = 0;     // 0 to 1
  double strength = 0;  // 0 to 1
  double edge = 0;      // 0 to 1
  bool whole = false;   // the whole layer is glass: no panel boxes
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

// What is known of a frame's glass: nothing (no panels or no readable boxes), no panel in that frame, or its box.
struct MaskBoxUnknown {
  friend bool operator==(const MaskBoxUnknown&, const MaskBoxUnknown&) = default;
};
struct NoGlass {
  friend bool operator==(const NoGlass&, const NoGlass&) = default;
};
using MaskBox = std::variant<MaskBoxUnknown, NoGlass, GlassBox>;

// A frame index and whether the time lies on the frame grid.
struct FrameIndex {
  bool exact = false;
  std::int64_t index = 0;

  friend bool operator==(const FrameIndex&, const FrameIndex&) = default;
};

struct SceneGraphic {
  std::optional<GraphicGlass> glass;
  std::string key;                                     // 64 lower-case hexadecimal digits
  std::string key_text;                                // everything the pictures depend on
  std::filesystem::path folder;                        // the cache root joined with the key
  std::vector<std::string> stems;                      // the key text's stem first, then the family's
  std::optional<std::pair<std::string, Depth>> layer;  // one depth layer of a graphic clip
  std::shared_ptr<const GraphicRenderer> renderer;     // shared between copies
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t frame_duration = 0;  // flicks
  std::int64_t phase = 0;           // flicks from the clip's start to its first frame time
  std::int64_t frames = 0;
  GraphicStage stage = GraphicStage::source;

  // Glass panels whose per-frame boxes are in "glass.json", and whose mask doubles the movie's height.
  bool has_panels() const { return glass && !glass->whole; }
  // The frame shown `t` flicks into the clip; inexact when t is off the frame grid.
  FrameIndex index(std::int64_t t) const;
  // The frame a frame source shows at t: only at frame times for frame-drawn graphics, the nearest frame
  // anywhere in the clip for graphics made as whole movies.
  // (Defined beside the renderer interface, which it asks whether the renderer makes whole movies.)
  std::optional<std::int64_t> shown_index(std::int64_t t) const;
  // The same for a graphic made as a whole movie or not.
  std::optional<std::int64_t> shown_index(std::int64_t t, bool whole_movie) const;
  // The glass box of a movie frame, read from the entry's "glass.json".
  MaskBox mask_box(std::int64_t frame) const;

  friend bool operator==(const SceneGraphic&, const SceneGraphic&) = default;
};

// The identity texts of the fonts, in order, joined with ",".
std::string fonts_identity(const std::vector<text::Font>& fonts);

// The quality-of-service level of the render job the calling thread works on: 0 background, 1 utility,
// 2 user-initiated; 1 on a thread that never set it.
std::uint8_t job_qos();
void set_job_qos(std::uint8_t qos);

}  // namespace corvelin::graphics

namespace corvelin {

template <>
struct EnumWords<graphics::GraphicPriority> {
  using C = graphics::GraphicPriority;
  static constexpr std::string_view type_name = "GraphicPriority";
  static constexpr std::array words = {
      EnumWord<C>{C::background, "Background"},
      EnumWord<C>{C::export_, "Export"},
  };
};

}  // namespace corvelin
