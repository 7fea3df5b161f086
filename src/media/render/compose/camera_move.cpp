// A clip's camera move: the picture (or its person matte) pushed, panned and zoomed over the clip's time. The
// picture keeps its frame; the move becomes a window of it that is zoomed to fill that frame.

#include "media/render/compose/camera_move.h"

#include <cmath>

#include "core/framing/camera_move_planner.h"
#include "media/image/filter.h"
#include "media/image/geometry.h"
#include "media/io/decode/decoder.h"
#include "media/io/frames/decoded_frame.h"
#include "media/plan/clip_formats.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/geometry/motion_blur.h"
#include "media/render/look/look_renderer.h"

namespace corvelin {
namespace {

using image::Image;

bool has_camera_move(const SceneClip& clip) { return clip.clip.video && clip.clip.video->cameraMove; }

// The size is made positive but the origin stays: x 1 with width -0.5 becomes 1 to 1.5, not 0.5 to
// 1.
Rect folded(const Rect& r) { return Rect{r.x, r.y, std::abs(r.width), std::abs(r.height)}; }

}  // namespace

// Resolves the clip's video properties at the time since its start and turns their scale and
// position into a window. None means that there is no move or that the properties don't resolve.
std::optional<Rect> FrameComposer::camera_window_at(const SceneClip& clip, Time time) const {
  if (!has_camera_move(clip)) return std::nullopt;
  const std::optional<VideoProperties> v =
      clip_formats::resolved_video_in_format(clip.clip, time - clip.clip.start, scene->format);
  if (!v) return std::nullopt;
  return camera_window(clip.clip, v->transform.scale, v->transform.position.x, v->transform.position.y);
}

std::optional<std::vector<Rect>> FrameComposer::camera_blur_windows(const SceneClip& clip, Time time) const {
  // Written as a negation so that a value that is not a number also means no blur.
  if (!(scene->motion_blur > 0)) return std::nullopt;
  // Sampled times whose window doesn't resolve use the unit window instead of failing the whole
  // blur.
  const motion_blur::WindowAt at = [&](Time t) -> std::optional<Rect> {
    return camera_window_at(clip, t).value_or(Rect{0, 0, 1, 1});
  };
  std::optional<std::vector<Rect>> windows = motion_blur::windows(
      time, at, scene->frame_duration.seconds(), scene->motion_blur, scene->canvas_width, scene->canvas_height);
  if (windows) {
    for (Rect& w : *windows) w = folded(w);
  }
  return windows;
}

// Crops the picture to the window and scales that back up, so the result keeps the picture's
// extent.
Image FrameComposer::windowed(const Image& picture, const Rect& window,
                              const std::optional<std::vector<Rect>>& blur_windows) {
  const Rect e = image::standardized(picture.extent());
  const Rect rect = look_renderer::window_in(e, window);
  // Also turns away sizes that are not numbers, and guards the divisions below.
  if (!(rect.width > 0) || !(rect.height > 0)) return picture;
  const bool blurred = blur_windows && blur_windows->size() >= 2;
  // A window as large as the picture zooms nothing, so resampling is spared. With blur the work
  // goes on, as the other windows may differ from this one.
  if (!blurred && std::abs(rect.width - e.width) <= 1e-6 && std::abs(rect.height - e.height) <= 1e-6) return picture;
  Image cropped = picture.cropped(rect);
  if (blurred) {
    std::vector<Rect> rectangles;
    rectangles.reserve(blur_windows->size());
    for (const Rect& w : *blur_windows) rectangles.push_back(look_renderer::window_in(e, w));
    // Blurs from the whole picture rather than the crop, because the windows may reach outside
    // rect.
    cropped = motion_blur::render(picture.clamped_to_extent().cropped(e), rectangles, rect, 1);
  }
  // For a picture 0 to 1920 wide and a window from 480 to 1440, sx is 2 and the shift is -960,
  // which takes 480 to 0 and 1440 to 1920.
  const double sx = e.width / rect.width, sy = e.height / rect.height;
  // Clamping first keeps the scaled edges from mixing with the emptiness outside; the last crop
  // bounds the picture again.
  return cropped.clamped_to_extent()
      .transform(image::Affine{sx, 0, 0, sy, e.x - sx * rect.x, e.y - sy * rect.y})
      .cropped(e);
}

Image FrameComposer::camera_moved(const Image& picture, const render::LayerRef& layer, const SceneClip& clip, Time time,
                                  const FrameSources& sources, bool is_matte) const {
  const Rect& e = picture.extent();
  // An infinite or empty extent can't be scaled to a frame.
  if (!has_camera_move(clip) || !image::is_finite(e) || image::is_empty(e)) return picture;
  const CameraMove& move = *clip.clip.video->cameraMove;
  const std::optional<Rect> person = move.person_window();
  const bool dolly = move.move == CameraMoveKind::dollyZoom;
  // In a dolly zoom the matte takes the person's fixed window, without blur, to match the still
  // person drawn at the end of this method.
  if (dolly && is_matte && person) return windowed(picture, *person, std::nullopt);

  const std::optional<Rect> window = camera_window_at(clip, time);
  if (!window) return picture;
  const Image moved = windowed(picture, *window, camera_blur_windows(clip, time));
  // From here on the person is held still, which needs their window and a matte to cut them out;
  // without either the whole picture moves.
  if (!dolly || is_matte || !person || !layer.matte_lane) return moved;

  // The person stays at their own window while the room zooms behind them.
  const std::optional<Image> matte_frame =
      frame(*layer.matte_lane, clip.matte_track, clip.matte_damage, clip, time, sources);
  if (!matte_frame) return moved;
  // Turned upright and put through the same window as the person below, so that the mask lies over
  // them.
  const Image matte = windowed(oriented(*matte_frame, clip.matte_orientation), *person, std::nullopt);
  const Cutout cut = clip.clip.video->cutout.value_or(Cutout{});
  const Image mask = matte_mask(matte, cut, e.width, e.height, 1);
  return windowed(picture, *person, std::nullopt)
      .filter(image::Filter{image::Filter::BlendWithMask{moved, mask}})
      .cropped(e);
}

// The centre of the pixels brighter than half, weighted by brightness, in fractions of the frame's
// width and height. Every second row and column is read. None when no pixel read is bright enough.
std::optional<Point> frame_centre(const DecodedFrame& frame) {
  if (frame.planes.empty() || frame.width == 0 || frame.height == 0) return std::nullopt;
  // The first plane holds brightness in the 4:2:0 layouts and all channels in BGRA.
  const Plane& plane = frame.planes.front();
  const std::size_t bytes_per_pixel = frame.layout == PixelLayout::bgra ? 4 : 1;
  const std::size_t offset = frame.layout == PixelLayout::bgra ? 1 : 0;  // green of BGRA
  double sum = 0, sum_x = 0, sum_y = 0;
  for (std::size_t y = 0; y < frame.height; y += 2) {
    const std::size_t row = y * plane.bytes_per_row;
    // Data that ends before a row starts gives none, while a row cut short only ends early.
    if (row >= plane.data.size()) return std::nullopt;
    for (std::size_t x = 0; x < frame.width; x += 2) {
      const std::size_t at = row + x * bytes_per_pixel + offset;
      if (at >= plane.data.size()) break;
      const double byte = plane.data[at];
      double v = 0;
      switch (frame.layout) {
        // Video range puts black at 16 and white at 235, so byte 126 is the first above half: 110
        // / 219 is about 0.502.
        case PixelLayout::video_range_420: v = std::max((byte - 16) / 219, 0.0); break;
        case PixelLayout::full_range_420:
        case PixelLayout::bgra: v = byte / 255; break;
      }
      if (v <= 0.5) continue;
      // Video range bytes above 235 exceed 1 and are capped, so they weigh no more than white.
      const double w = std::min(v, 1.0);
      sum += w;
      // The half is the pixel's middle: a lone bright pixel at x 2 in a frame 4 wide gives 2.5 / 4
      // = 0.625.
      sum_x += w * (static_cast<double>(x) + 0.5);
      sum_y += w * (static_cast<double>(y) + 0.5);
    }
  }
  if (!(sum > 0)) return std::nullopt;
  return Point{sum_x / sum / frame.width, sum_y / sum / frame.height};
}

// Averages the centres of five frames, each from the middle of a fifth of the range: 0 to 10
// seconds reads 1, 3, 5, 7 and 9. Frames that don't decode or have no centre are left out of the
// average, and none remains when all are.
std::optional<Point> person_centre(av::Decoder& decoder, const std::filesystem::path& path, Time start, Time end) {
  const auto loaded = decoder.load(path);
  if (!loaded.has_value() || !loaded->video) return std::nullopt;
  double sum_x = 0, sum_y = 0;
  int found = 0;
  const double from = start.seconds(), to = end.seconds();
  for (int i = 0; i < 5; ++i) {
    const Time at = Time::from_seconds(from + (to - from) * (i + 0.5) / 5);
    const std::optional<DecodedFrame> frame = decoder.frame(*loaded->video, at);
    if (!frame) continue;
    if (const std::optional<Point> centre = frame_centre(*frame)) {
      sum_x += centre->x;
      sum_y += centre->y;
      ++found;
    }
  }
  if (found == 0) return std::nullopt;
  return Point{sum_x / found, sum_y / found};
}

std::optional<Point> person_centre(const std::filesystem::path& path, Time start, Time end) {
  return person_centre(av::platform::AvDecoder::shared(), path, start, end);
}

}  // namespace corvelin
