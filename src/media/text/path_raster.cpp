#include "media/text/path_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "media/text/glyph_scaler.h"

namespace corvelin::text {
namespace {

// ±32,768 pixels in 26.6 stays far inside what the rasteriser's fixed-point cells hold.
constexpr double kLimit = 32768;
// An outline counts its points and contours in 16 bits; longer paths are drawn in parts.
constexpr std::size_t kMostPoints = 32000;

struct Target {
  std::uint8_t* mask = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

void add_spans(int y, int count, const FT_Span* spans, void* user) {
  auto& t = *static_cast<Target*>(user);
  if (y < 0 || std::uint32_t(y) >= t.height) return;
  std::uint8_t* row = t.mask + std::size_t(t.height - 1 - std::uint32_t(y)) * t.width;
  for (int i = 0; i < count; ++i) {
    const int x0 = std::max(0, int(spans[i].x));
    const int x1 = std::min(int(t.width), int(spans[i].x) + int(spans[i].len));
    for (int x = x0; x < x1; ++x) row[x] = std::uint8_t(std::min(255, row[x] + spans[i].coverage));
  }
}

class OutlineBuilder {
 public:
  OutlineBuilder(std::uint32_t height, Target& target)
      : height_(height), target_(target), current_(to_outline({})), start_(current_) {}

  void move(PathPoint p) {
    end_contour();
    current_ = start_ = to_outline(p);
  }
  void close() {
    end_contour();
    current_ = start_;
  }
  void add(PathPoint p, char tag) {
    if (open_ == points_.size()) {  // a segment with no contour open starts one where the pen is
      if (points_.size() + 4 > kMostPoints) flush();
      points_.push_back(current_);
      tags_.push_back(FT_CURVE_TAG_ON);
    }
    const FT_Vector v = to_outline(p);
    points_.push_back(v);
    tags_.push_back(tag);
    if (tag == FT_CURVE_TAG_ON) current_ = v;
    if (points_.size() + 4 > kMostPoints && tag == FT_CURVE_TAG_ON) {
      // A single contour longer than an outline holds goes on in a new one from here.
      end_contour();
      flush();
    }
  }
  void finish() {
    end_contour();
    flush();
  }

 private:
  FT_Vector to_outline(PathPoint p) const {
    const auto clamp = [](double v) { return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0; };
    const double x = clamp(p.x);
    const double y = clamp(double(height_) - clamp(p.y));
    return {FT_Pos(std::lround(x * 64)), FT_Pos(std::lround(y * 64))};
  }

  void end_contour() {
    if (open_ == points_.size()) return;
    contours_.push_back(short(points_.size() - 1));
    open_ = points_.size();
  }

  void flush() {
    if (!contours_.empty()) {
      FT_Outline outline{};
      outline.n_contours = short(contours_.size());
      outline.n_points = short(open_);
      outline.points = points_.data();
      outline.tags = tags_.data();
      outline.contours = contours_.data();
      outline.flags = FT_OUTLINE_NONE;  // the non-zero rule
      FT_Raster_Params params{};
      params.source = &outline;
      params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
      params.gray_spans = add_spans;
      params.user = &target_;
      params.clip_box = {0, 0, FT_Pos(target_.width), FT_Pos(target_.height)};
      if (FT_Library library = scale_context::library()) FT_Outline_Render(library, &outline, &params);
    }
    // An open contour carries over to the next part.
    points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(open_));
    tags_.erase(tags_.begin(), tags_.begin() + std::ptrdiff_t(open_));
    contours_.clear();
    open_ = 0;
  }

  std::uint32_t height_;
  Target& target_;
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> contours_;
  std::size_t open_ = 0;  // the first point of the contour being built
  FT_Vector current_;
  FT_Vector start_;
};

}  // namespace

std::vector<std::uint8_t> rasterise_path(std::span<const PathCommand> commands, std::uint32_t width,
                                         std::uint32_t height) {
  std::vector<std::uint8_t> mask(std::size_t(width) * height, 0);
  if (mask.empty() || width > kLimit || height > kLimit) return mask;
  Target target{mask.data(), width, height};
  OutlineBuilder outline(height, target);
  for (const auto& command : commands) {
    const auto& p = command.points;
    switch (command.kind) {
      case PathCommand::Kind::move: outline.move(p[0]); break;
      case PathCommand::Kind::line: outline.add(p[0], FT_CURVE_TAG_ON); break;
      case PathCommand::Kind::quad:
        outline.add(p[0], FT_CURVE_TAG_CONIC);
        outline.add(p[1], FT_CURVE_TAG_ON);
        break;
      case PathCommand::Kind::cubic:
        outline.add(p[0], FT_CURVE_TAG_CUBIC);
        outline.add(p[1], FT_CURVE_TAG_CUBIC);
        outline.add(p[2], FT_CURVE_TAG_ON);
        break;
      case PathCommand::Kind::close: outline.close(); break;
    }
  }
  outline.finish();
  return mask;
}

}  // namespace corvelin::text
