/*
 * Draws the glass material under a graphic and handles the data that goes with it. From the
 * bottom, material layers an optional shadow, the backdrop with a tint over it, a rim light and a
 * light along the top, all shaped by the alpha of the glass shape, which split takes from the
 * lower half of a cached frame. The choice made once by mode decides whether the backdrop may be
 * blurred. Colour text is parsed by css_colour, while write_boxes and boxes store and load lists
 * of boxes as JSON, with loaded lists kept in a mutex-guarded cache.
 */
#include "media/render/graphics/glass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <span>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/json.h"
#include "core/json/number_text.h"
#include "core/json/parse.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "media/image/context.h"
#include "media/image/filter.h"
#include "media/image/geometry.h"
#include "media/render/decode/idle_trim.h"
#include "media/render/graphics/scene_graphic.h"

namespace corvelin::glass {

namespace {

using image::Affine;
using image::Filter;
using image::Image;

// Sizes at scale 1, multiplied by the drawing scale when used; offset is downwards and blur is
// twice the Gaussian radius.
struct ShadowLayer {
  double offset;
  double blur;
  double opacity;
};

constexpr ShadowLayer kSoftShadow[] = {{4, 12, 0.28}};
constexpr ShadowLayer kDeepShadow[] = {{22, 48, 0.42}, {4, 10, 0.24}};

Image clear() { return Image::color(RGBA{0, 0, 0, 0}); }

Image lowered(const Image& image, double by) { return image.transform(Affine{1, 0, 0, 1, 0, -by}); }

// Opaque white where `mask` has alpha.
Image white_where(const Image& mask, const Rect& area) {
  return Image::color(RGBA{1, 1, 1, 1}).filter(Filter{Filter::BlendWithAlphaMask{clear(), mask}}).cropped(area);
}

Image shadows(const Image& shape, std::uint8_t level, const Rect& area, const Rect& canvas, double scale,
              Rect& bounds) {
  const std::span<const ShadowLayer> layers =
      level == 1 ? std::span<const ShadowLayer>(kSoftShadow) : std::span<const ShadowLayer>(kDeepShadow);
  std::optional<Image> combined;
  for (const ShadowLayer& layer : layers) {
    const double r = scale * layer.blur * 0.5;
    // Room for the offset plus three radii of blur: the larger deep layer at scale 1 has r 24 and
    // gets ceil(22 + 72) + 1 = 95 pixels on each side.
    const double m = std::ceil(scale * layer.offset + 3 * r) + 1;
    const Rect box = image::intersection(image::inset_by(area, -m, -m), canvas);
    // Grows the caller's bounds too, since material crops its result to them and would otherwise
    // cut the shadow off.
    bounds = image::union_of(bounds, box);
    const Image drawn = Image::color(RGBA{0, 0, 0, layer.opacity})
                            .cropped(box)
                            .filter(Filter{Filter::BlendWithAlphaMask{clear(), lowered(shape, scale * layer.offset)}})
                            .cropped(box)
                            .applying_gaussian_blur(r)
                            .cropped(box);
    combined = combined ? drawn.composited_over(*combined) : drawn;
  }
  // Cuts the shape out so that the shadow doesn't darken translucent glass from beneath. Both
  // layer lists are non-empty, so combined holds an image here.
  return combined->filter(Filter{Filter::SourceOut{shape}}).cropped(bounds);
}

// #rgb and #rgba repeat each digit; #rrggbb and #rrggbbaa are the usual hex forms.
std::optional<RGBA> hex_colour(std::string_view digits) {
  if (digits.size() == 6 || digits.size() == 8) return RGBA::from_hex(digits);
  if (digits.size() != 3 && digits.size() != 4) return std::nullopt;
  double channels[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int d = ascii_hex_value(digits[i]);
    if (d < 0) return std::nullopt;
    // Repeating a hex digit is multiplying it by 17: a is 10, giving 170, or aa.
    channels[i] = d * 17 / 255.0;
  }
  return RGBA{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<RGBA> functional_colour(std::string_view arguments) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one past the end so that the last piece is closed too; neighbouring separators yield no
  // empty pieces.
  for (std::size_t i = 0; i <= arguments.size(); ++i) {
    const bool cut = i == arguments.size() || arguments[i] == ',' || arguments[i] == '/' || arguments[i] == ' ' ||
                     arguments[i] == '\t' || arguments[i] == '\n' || arguments[i] == '\r';
    if (!cut) continue;
    if (i > start) pieces.push_back(arguments.substr(start, i - start));
    start = i + 1;
  }
  if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
  double channels[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    const bool percent = piece.ends_with('%');
    if (percent) piece.remove_suffix(1);
    const std::optional<double> number = decimal_to_double(piece);
    if (!number || std::isnan(*number)) return std::nullopt;
    // Plain colour numbers are out of 255 but a plain alpha is already 0 to 1, so 255, 0, 0, 50%
    // gives 1, 0, 0, 0.5.
    const double value = percent ? *number / 100 : i < 3 ? *number / 255 : *number;
    channels[i] = std::clamp(value, 0.0, 1.0);
  }
  return RGBA{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<graphics::GlassBox> box_of(const Json& element) {
  const auto* four = element.as_array();
  if (four == nullptr || four->size() != 4) return std::nullopt;
  std::uint32_t values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const Num* number = (*four)[i].as_num();
    const std::optional<double> value = number ? number->as_f64() : std::nullopt;
    if (!value || !std::isfinite(*value)) return std::nullopt;
    // Clamped before the cast, as converting a double outside the integer's range is undefined;
    // fractions are cut, so 10.9 becomes 10.
    const double held = std::clamp(*value, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    values[i] = static_cast<std::uint32_t>(held);
  }
  return graphics::GlassBox{values[0], values[1], values[2], values[3]};
}

struct BoxesCache {
  std::mutex mutex;
  std::map<std::filesystem::path, std::shared_ptr<const Boxes>> lists;
};

BoxesCache& boxes_cache() {
  static BoxesCache cache;
  return cache;
}

}  // namespace

// The glass variable counts only when it is exactly tint, while the software variable counts by
// being set, even to an empty value.
GlassMode mode_for(const char* glass_variable, const char* ci_software_variable, bool software_adapter) {
  if (glass_variable != nullptr && std::string_view(glass_variable) == "tint") return GlassMode::tint;
  if (ci_software_variable != nullptr || software_adapter) return GlassMode::tint;
  return GlassMode::frosted;
}

GlassMode mode() {
  static const GlassMode chosen = [] {
    const char* glass = std::getenv("CORVELIN_GLASS");
    const char* software = std::getenv("CORVELIN_CI_SOFTWARE");
    // The variables are judged first so that the shared context is asked for only when they leave
    // the choice open.
    if (mode_for(glass, software, false) == GlassMode::tint) return GlassMode::tint;
    return mode_for(nullptr, nullptr, idle_trim::shared_context().adapter().type == image::DeviceType::cpu);
  }();
  return chosen;
}

std::pair<Image, std::optional<Image>> split(const Image& frame, double width, double height) {
  const Rect e = frame.extent();
  // Only a frame twice the stated height, within half a pixel, is taken as two halves; the negated
  // comparisons also turn NaN sizes away.
  if (!(height > 0) || !(std::abs(e.height - 2 * height) <= 0.5) || !(std::abs(e.width - width) <= 0.5)) {
    return {frame, std::nullopt};
  }
  // y grows upwards: with height 100 the picture lies 100 to 200 above the frame's origin and is
  // moved down to 0 to 100, where the shape lies.
  const Image picture = frame.cropped(Rect{e.x, e.y + height, width, height}).transform(Affine{1, 0, 0, 1, 0, -height});
  return {picture, frame.cropped(Rect{e.x, e.y, width, height})};
}

Image material(const Image& behind, const Image& shape, const graphics::GraphicGlass& glass, const Rect& canvas,
               GlassMode mode, double scale) {
  const Rect inside = image::intersection(shape.extent(), canvas);
  if (image::is_null(inside)) return Image();
  const Rect area = image::integral(image::standardized(inside));
  if (!(area.width > 0) || !(area.height > 0)) return Image();

  const double given = mode == GlassMode::tint && !glass.strength_given ? 0.66 : glass.strength;
  const double j = std::isnan(given) ? 0.0 : std::clamp(given, 0.0, 1.0);
  // Without a tint colour, the matrix keeps the shape's own colours and sets alpha to j
  // everywhere; the mask applied to body trims either tint to the shape.
  const Image tint = (glass.tint ? Image::color(RGBA{glass.tint->r, glass.tint->g, glass.tint->b, j})
                                 : shape.filter(Filter{Filter::ColorMatrix{
                                       {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, j}}}))
                         .cropped(area);
  const double b = scale * glass.blur;
  // Repeating the edge pixels outwards keeps the blur from drawing in transparency at the border
  // of the picture behind.
  const Image backdrop = mode == GlassMode::frosted && b > 0
                             ? behind.clamped_to_extent().applying_gaussian_blur(b).cropped(area)
                             : behind.cropped(area);
  Image body = tint.composited_over(backdrop).filter(Filter{Filter::BlendWithAlphaMask{clear(), shape}}).cropped(area);

  // The shape minus a copy shrunk by at least one pixel leaves a thin ring along its outline.
  const Image rim =
      shape.filter(Filter{Filter::SourceOut{shape.filter(Filter{Filter::MorphologyMinimum{std::max(scale, 1.0)}})}});
  // The shape minus a copy moved down leaves strips along its upper edges.
  const Image band = shape.filter(Filter{Filter::SourceOut{lowered(shape, std::max(1.5 * scale, 1.0))}});
  const double e = std::isnan(glass.edge) ? 0.0 : std::clamp(glass.edge, 0.0, 1.0);
  const Image rim_light = white_where(rim, area).vantle_opacity(0.1 + 0.15 * e);
  const Image top_light = white_where(band, area).vantle_opacity(0.18 + 0.3 * e);

  Rect bounds = area;
  if (glass.shadow == 1 || glass.shadow == 2) {
    body = body.composited_over(shadows(shape, glass.shadow, area, canvas, scale, bounds));
  }
  return top_light.composited_over(rim_light).composited_over(body).cropped(bounds);
}

std::optional<RGBA> css_colour(std::string_view text) {
  const std::string t = ascii_lowered(trim_whitespace_and_newlines(text));
  if (t == "transparent") return RGBA{0, 0, 0, 0};
  if (t == "white") return RGBA{1, 1, 1, 1};
  if (t == "black") return RGBA{0, 0, 0, 1};
  const std::string_view v = t;
  if (v.starts_with('#')) return hex_colour(v.substr(1));
  for (const std::string_view prefix : {std::string_view("rgba("), std::string_view("rgb(")}) {
    if (v.starts_with(prefix) && v.ends_with(')')) {
      return functional_colour(v.substr(prefix.size(), v.size() - prefix.size() - 1));
    }
  }
  return std::nullopt;
}

Result<void, std::string> write_boxes(const std::filesystem::path& path, const Boxes& boxes) {
  std::string line = "[";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i > 0) line += ',';
    // An empty box is written as null to hold its place in the list, and box_of reads it back as
    // empty.
    if (const auto& b = boxes[i]) {
      line += '[' + std::to_string(b->x) + ',' + std::to_string(b->y) + ',' + std::to_string(b->width) + ',' +
              std::to_string(b->height) + ']';
    } else {
      line += "null";
    }
  }
  line += "]\n";
  auto written = write_atomically(line, path);
  if (!written) return unexpected("can't write the glass mask's boxes: " + written.error().message());
  return {};
}

std::shared_ptr<const Boxes> boxes(const std::filesystem::path& path) {
  BoxesCache& cache = boxes_cache();
  {
    const std::lock_guard lock(cache.mutex);
    // A path that has loaded once is answered from memory for the rest of the process, without
    // looking at the file again. Failures aren't kept, so a later call tries them anew.
    if (const auto found = cache.lists.find(path); found != cache.lists.end()) return found->second;
  }
  const auto text = read_whole_file(path);
  if (!text) return nullptr;
  const auto parsed = parse(text.value());
  if (!parsed || !parsed.value().is_array()) return nullptr;
  auto list = std::make_shared<Boxes>();
  for (const Json& element : *parsed.value().as_array()) list->push_back(box_of(element));
  std::shared_ptr<const Boxes> shared = std::move(list);
  const std::lock_guard lock(cache.mutex);
  cache.lists[path] = shared;
  return shared;
}

}  // namespace corvelin::glass
