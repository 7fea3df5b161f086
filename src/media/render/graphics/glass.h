#pragma once
// Frosted glass under graphics that carry a glass shape: the material drawn from what lies behind the shape,
// and the small services the graphics cache uses for glass (tint colours, the per-frame boxes file).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/colour/rgba.h"
#include "core/geometry/rect.h"
#include "core/result.h"
#include "media/image/image.h"

namespace corvelin::graphics {
struct GraphicGlass;
struct GlassBox;
}  // namespace corvelin::graphics

namespace corvelin::glass {

// Frosted blurs what lies behind a panel; tint draws only tint, rim, highlight and shadows.
enum class GlassMode { frosted, tint };

// The process-wide mode, decided on first use and kept.
GlassMode mode();

// The choice behind `mode`: "tint" in CORVELIN_GLASS, any CORVELIN_CI_SOFTWARE, or a software adapter give
// tint; null stands for an unset variable.
GlassMode mode_for(const char* glass_variable, const char* ci_software_variable, bool software_adapter);

// A cached graphic frame (picture above, glass shape below, each `height` high) as its picture and its shape;
// a frame of any other size is the picture alone.
std::pair<image::Image, std::optional<image::Image>> split(const image::Image& frame, double width, double height);

// The material of one graphic: `behind` is everything below it, `shape` its glass shape on the canvas, `scale`
// canvas pixels per reference pixel. Empty when the shape lies outside the canvas.
image::Image material(const image::Image& behind, const image::Image& shape, const graphics::GraphicGlass& glass,
                      const Rect& canvas, GlassMode mode, double scale);

// A CSS colour text: "transparent", "white", "black", #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() with three
// or four numbers or percentages; channels limited to 0..1. None for anything else.
std::optional<RGBA> css_colour(std::string_view text);

using Boxes = std::vector<std::optional<graphics::GlassBox>>;

// Replaces the boxes file with one line such as [[12,40,600,180],null].
Result<void, std::string> write_boxes(const std::filesystem::path& path, const Boxes& boxes);

// The boxes of a file, read once per process and shared; none (and read again next time) when the file cannot
// be read or is not a JSON array.
std::shared_ptr<const Boxes> boxes(const std::filesystem::path& path);

}  // namespace corvelin::glass
