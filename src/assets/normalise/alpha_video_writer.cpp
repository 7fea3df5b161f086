/*
 * Draws straight-alpha RGBA pictures onto a fixed-size BGRA canvas and passes them one at a time,
 * with whole-tick time stamps, to an encoded movie writer. An instance comes from create, takes
 * pictures through append_image and ends with finish or cancel. The stopped_ flag and the writer_
 * pointer guard that order: after either ending, append_image and finish return an error. Errors
 * the underlying writer reports come back as normalise errors with its text in them.
 */
#include "assets/normalise/alpha_video_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Whole flicks in one tick; the assertion below proves there is no remainder, so turning ticks
// into a Time loses nothing.
constexpr std::int64_t kFlicksPerTick = Time::per_second / AlphaVideoWriter::kTimeScale;
static_assert(Time::per_second % AlphaVideoWriter::kTimeScale == 0);

// Rounds to the nearest tick: 0.1 s is 600 ticks, and 0.0001 s is 0.6, which becomes 1. Negative,
// infinite and NaN input all give time 0.
Time tick_time(double seconds) {
  const double ticks = std::isfinite(seconds) ? std::round(std::max(0.0, seconds) * AlphaVideoWriter::kTimeScale) : 0;
  // Beyond about 400 years of flicks the count would overflow; no delay list comes near it, but a hostile one
  // is held at the limit rather than wrapped.
  const double most = static_cast<double>(std::numeric_limits<std::int64_t>::max() / kFlicksPerTick);
  return Time{static_cast<std::int64_t>(std::min(ticks, most)) * kFlicksPerTick};
}

std::string movie_name(const fs::path& path) { return path.filename().string(); }

}  // namespace

std::uint32_t AlphaVideoWriter::even_side(std::uint32_t side) {
  if (side < 3) return 2;
  return side % 2 == 0 ? side : side + 1;
}

// Works backwards from each canvas pixel to a place in the picture, so enlarging leaves no holes.
// A picture with a zero side, or with fewer bytes than its size needs, gives the fully transparent
// canvas and not an error.
std::vector<std::uint8_t> AlphaVideoWriter::fit_bgra(const RgbaView& image, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4, 0);
  if (image.width == 0 || image.height == 0 || image.pixels.size() < std::size_t{image.width} * image.height * 4)
    return out;
  // The smaller ratio fits both sides. A 2 by 2 picture on an 8 by 4 canvas gets min(4, 2) = 2, is
  // drawn 4 by 4 with left = 2 and top = 0, and so fills columns 2 to 5.
  const double scale = std::min(static_cast<double>(width) / image.width, static_cast<double>(height) / image.height);
  const double drawn_w = scale * image.width, drawn_h = scale * image.height;
  const double left = (width - drawn_w) / 2, top = (height - drawn_h) / 2;
  // Clamping repeats the border pixels, which the blending needs because it reaches one pixel past
  // each edge.
  const auto at = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, image.width - 1);
    y = std::clamp<std::int64_t>(y, 0, image.height - 1);
    return image.pixels.data() + (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
  };
  // Pixels are copied unblended just when nothing is scaled and both margins are whole. A 101 by
  // 76 picture on 102 by 76 has scale 1 but left = 0.5, so it is blended.
  const bool exact = scale == 1.0 && left == std::floor(left) && top == std::floor(top);
  for (std::uint32_t y = 0; y < height; ++y) {
    const double cy = y + 0.5;
    if (cy < top || cy >= top + drawn_h) continue;
    for (std::uint32_t x = 0; x < width; ++x) {
      const double cx = x + 0.5;
      if (cx < left || cx >= left + drawn_w) continue;
      std::uint8_t* dest = out.data() + (std::size_t{y} * width + x) * 4;
      if (exact) {
        const std::uint8_t* p = at(static_cast<std::int64_t>(cx - left), static_cast<std::int64_t>(cy - top));
        dest[0] = p[2], dest[1] = p[1], dest[2] = p[0], dest[3] = p[3];
        continue;
      }
      // Bilinear over premultiplied colour, so transparent neighbours add no colour fringe.
      const double sx = (cx - left) / scale - 0.5, sy = (cy - top) / scale - 0.5;
      // In the 8 by 4 case column 2 has its centre at 2.5, so sx = 0.5 / 2 - 0.5 = -0.25, x0 = -1
      // and fx = 0.75; columns -1 and 0 both read picture column 0.
      const auto x0 = static_cast<std::int64_t>(std::floor(sx)), y0 = static_cast<std::int64_t>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      double sum[4] = {0, 0, 0, 0};
      const std::int64_t xs[2] = {x0, x0 + 1}, ys[2] = {y0, y0 + 1};
      const double wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const std::uint8_t* p = at(xs[i], ys[j]);
          const double w = wx[i] * wy[j], a = p[3] / 255.0;
          sum[0] += w * p[0] * a, sum[1] += w * p[1] * a, sum[2] += w * p[2] * a, sum[3] += w * p[3];
        }
      // Opaque red and a clear pixel at half weight each sum to red 127.5 and alpha 127.5; the
      // factor is then 2, giving red 255 at alpha 128. Zero alpha would divide by zero, and the
      // canvas is already clear there.
      const double alpha = sum[3];
      if (alpha <= 0) continue;
      const double unpremultiply = 255.0 / alpha;
      const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
      dest[0] = byte(sum[2] * unpremultiply), dest[1] = byte(sum[1] * unpremultiply),
      dest[2] = byte(sum[0] * unpremultiply), dest[3] = byte(alpha);
    }
  }
  return out;
}

Result<std::unique_ptr<AlphaVideoWriter>, AssetError> AlphaVideoWriter::create(const fs::path& path,
                                                                               std::uint32_t width,
                                                                               std::uint32_t height, double quality,
                                                                               Options options) {
  std::error_code ignored;
  fs::remove(path, ignored);
  // The options are moved into the object here, so the session factory has to be read from
  // made->options_ below.
  auto made = std::unique_ptr<AlphaVideoWriter>(
      new AlphaVideoWriter(path, even_side(width), even_side(height), std::move(options)));
  av::EncodedMovieSettings settings;
  settings.codec = av::VideoCodec::hevc_with_alpha;
  settings.width = made->width_;
  settings.height = made->height_;
  settings.quality = quality;
  settings.colour = av::ColourTagNames::bt709();
  settings.media_time_scale = static_cast<std::uint32_t>(kTimeScale);
  auto writer = av::EncodedMovieWriter::create(path, settings, made->options_.sessions);
  if (!writer)
    return unexpected(
        AssetError::normalise(fmt::format("can't start writing {}: {}", movie_name(path), writer.error().text())));
  made->writer_ = std::move(*writer);
  return made;
}

Result<void, AssetError> AlphaVideoWriter::append_image(const RgbaView& image, double seconds) {
  if (stopped_ || !writer_) return unexpected(AssetError::normalise("writer stopped: unknown error"));
  // Waits at most ready_limit for room, then looks for an earlier failure, so no canvas is drawn
  // for a writer that has already failed.
  if (!writer_->ready_within(options_.ready_limit))
    return unexpected(AssetError::normalise(
        fmt::format("the video encoder stayed busy for two minutes writing {}", movie_name(path_))));
  if (auto failure = writer_->check())
    return unexpected(AssetError::normalise(fmt::format("writer stopped: {}", failure->text())));
  DecodedFrame frame;
  frame.width = width_;
  frame.height = height_;
  frame.layout = PixelLayout::bgra;
  frame.matrix = 0, frame.primaries = 0, frame.transfer = 0;
  frame.time = seconds;
  // The stride is exactly width_ * 4 because fit_bgra puts no padding between rows.
  frame.planes.push_back(Plane{fit_bgra(image, width_, height_), std::size_t{width_} * 4});
  if (auto appended = writer_->append(std::move(frame), tick_time(seconds)); !appended)
    return unexpected(AssetError::normalise(fmt::format("appending frame {}: {}", frames_, appended.error().text())));
  // Counts accepted pictures only, so the error above numbers the failing one from zero.
  ++frames_;
  return {};
}

Result<void, AssetError> AlphaVideoWriter::finish(double end_seconds) {
  if (stopped_ || !writer_) return unexpected(AssetError::normalise("writer stopped: unknown error"));
  // Set before the call, so a failed finish can't be tried again; cancel still works afterwards
  // and removes the file.
  stopped_ = true;
  if (auto finished = writer_->finish(tick_time(end_seconds)); !finished)
    return unexpected(
        AssetError::normalise(fmt::format("finishing {}: {}", movie_name(path_), finished.error().text())));
  return {};
}

void AlphaVideoWriter::cancel() {
  stopped_ = true;
  // The writer is destroyed before its file is deleted.
  writer_.reset();
  std::error_code ignored;
  fs::remove(path_, ignored);
}

}  // namespace corvelin
