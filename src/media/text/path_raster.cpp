#include "media/text/path_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "media/text/fonts/glyph_scaler.h"

namespace corvelin::text {
namespace {

// ±32,768 pixels in 26.6 stays far inside what the rasteriser's fixed-point cells hold.
constexpr double kLimit = 32768;
// An outline counts its points and contours in 16 bits; longer paths are drawn in parts.
constexpr std::size_t kMostPoints = 32000;

// The rasteriser works in the whole frame (so its cells, and the coverage it gives, do not depend on the
// region); spans land in the region's bytes.
struct Target {
  PathCoverage* region = nullptr;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
};

void add_spans(int y, int count, const FT_Span* spans, void* user) {
  auto& t = *static_cast<Target*>(user);
  const PathCoverage& r = *t.region;
  if (y < 0 || std::uint32_t(y) >= t.frame_height) return;
  const std::uint32_t frame_row = t.frame_height - 1 - std::uint32_t(y);
  if (frame_row < r.top || frame_row - r.top >= r.height) return;
  std::uint8_t* row = t.region->bytes.data() + std::size_t(frame_row - r.top) * r.width;
  const int left = int(r.left);
  const int right = left + int(r.width);
  for (int i = 0; i < count; ++i) {
    const int x0 = std::max(left, int(spans[i].x));
    const int x1 = std::min(right, int(spans[i].x) + int(spans[i].len));
    for (int x = x0; x < x1; ++x) row[x - left] = std::uint8_t(std::min(255, row[x - left] + spans[i].coverage));
  }
}

FT_Vector to_outline(PathPoint p, std::uint32_t height) {
  const auto clamp = [](double v) { return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0; };
  const double x = clamp(p.x);
  const double y = clamp(double(height) - clamp(p.y));
  return {FT_Pos(std::lround(x * 64)), FT_Pos(std::lround(y * 64))};
}

std::span<const PathPoint> points_of(const PathCommand& command) {
  switch (command.kind) {
    case PathCommand::Kind::move:
    case PathCommand::Kind::line: return {command.points.data(), 1};
    case PathCommand::Kind::quad: return {command.points.data(), 2};
    case PathCommand::Kind::cubic: return {command.points.data(), 3};
    case PathCommand::Kind::close: break;
  }
  return {};
}

class OutlineBuilder {
 public:
  OutlineBuilder(std::uint32_t height, Target& target)
      : height_(height), target_(target), current_(to_outline({}, height)), start_(current_) {}

  void move(PathPoint p) {
    end_contour();
    current_ = start_ = to_outline(p, height_);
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
    const FT_Vector v = to_outline(p, height_);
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
      params.clip_box = {0, 0, FT_Pos(target_.frame_width), FT_Pos(target_.frame_height)};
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

// Every cell the rasteriser can touch lies within the outline's points (the curves stay inside their control
// points), a pixel either side kept for its rounding; clipped to the frame.
PathCoverage region_of(std::span<const PathCommand> commands, std::uint32_t width, std::uint32_t height) {
  FT_Pos x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  const auto include = [&](FT_Vector v) {
    if (x1 < x0) {
      x0 = x1 = v.x;
      y0 = y1 = v.y;
      return;
    }
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  };
  bool moved = false;
  for (const auto& command : commands) {
    if (command.kind == PathCommand::Kind::move) moved = true;
    // A segment before any move starts from the pen's first place, the origin.
    else if (!moved && command.kind != PathCommand::Kind::close) {
      include(to_outline({}, height));
      moved = true;
    }
    for (const auto& p : points_of(command)) include(to_outline(p, height));
  }
  PathCoverage region;
  if (x1 < x0) return region;
  // Outline rows count upwards from the frame's bottom.
  const std::int64_t left = std::max<std::int64_t>(0, (x0 >> 6) - 1);
  const std::int64_t right = std::min<std::int64_t>(width, (x1 >> 6) + 2);
  const std::int64_t top = std::max<std::int64_t>(0, std::int64_t(height) - 2 - (y1 >> 6));
  const std::int64_t bottom = std::min<std::int64_t>(height, std::int64_t(height) + 1 - (y0 >> 6));
  if (right <= left || bottom <= top) return region;
  region.left = std::uint32_t(left);
  region.top = std::uint32_t(top);
  region.width = std::uint32_t(right - left);
  region.height = std::uint32_t(bottom - top);
  return region;
}

void render(std::span<const PathCommand> commands, std::uint32_t width, std::uint32_t height, PathCoverage& region) {
  region.bytes.assign(std::size_t(region.width) * region.height, 0);
  if (region.bytes.empty()) return;
  Target target{&region, width, height};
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
}

}  // namespace

std::vector<std::uint8_t> rasterise_path(std::span<const PathCommand> commands, std::uint32_t width,
                                         std::uint32_t height) {
  if (width > kLimit || height > kLimit) return std::vector<std::uint8_t>(std::size_t(width) * height, 0);
  PathCoverage frame{0, 0, width, height, {}};
  render(commands, width, height, frame);
  return std::move(frame.bytes);
}

PathCoverage rasterise_path_within(std::span<const PathCommand> commands, std::uint32_t width, std::uint32_t height) {
  if (width > kLimit || height > kLimit) return {};
  PathCoverage region = region_of(commands, width, height);
  render(commands, width, height, region);
  return region;
}

}  // namespace corvelin::text
