/*
 * Plans camera paths from a project's recorded pointer moves and answers per-frame questions from
 * the finished plan. make gathers the moves, sizes the fill window first because zoom runs scale
 * their own windows by it, then has FollowCamera::build plan one path for the fill window and one
 * for each following run. fill_window and adjusted only read that plan, so it must be made again
 * when the project changes. adjusted puts the zoom on the run's camera, then lowers its amount if
 * the pointer has got too far ahead.
 */
#include "media/render/scene/scene_follow.h"

#include <algorithm>
#include <cmath>

#include "core/files/project_folder.h"
#include "core/framing/zoom_track.h"
#include "core/model/project.h"
#include "media/render/pointer/pointer_clip_range.h"
#include "media/render/pointer/pointer_log_cache.h"
#include "media/render/scene/scene_pointers.h"

namespace corvelin {

namespace {

// Floor for divisors: a rectangle of zero size gives a huge level, which clamps to 4, instead of a
// division by zero.
constexpr double kTiny = 1e-9;
constexpr double kDefaultLevel = 1.5;
// A lagging camera zooms out until its lag, in window widths, times the magnification is this.
constexpr double kMostLagTimesLevel = 1.4;

// The first exact name match wins. The result points into the project's own track list, so it
// holds only while that list is unchanged; null when no track matches.
const Track* screen_track(const Project& project) {
  for (const Track& track : project.videoTracks)
    if (track.name == "Screen") return &track;
  return nullptr;
}

// Settings that aren't numbers take their defaults; a dead zone outside 0..0.9 would stall or overshoot.
double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// NaN is caught first because std::clamp would hand it back unchanged. Infinities end at 1 or 4.
double clamped_level(double level) { return std::isnan(level) ? 1 : std::clamp(level, 1.0, 4.0); }

Point rect_centre(const Rect& r) { return Point{r.x + r.width / 2, r.y + r.height / 2}; }

double distance(const FollowCameraSample& s) { return std::hypot(s.target_x - s.x, s.target_y - s.y); }

// The fill window's size for a recording of `width` by `height` in a canvas of aspect `canvas`.
std::pair<double, double> fill_size(double canvas, double width, double height) {
  const double recording = width / height;
  if (!(std::isfinite(canvas) && canvas > 0 && std::isfinite(recording) && recording > 0)) return {1, 1};
  // A wider canvas keeps the full width and cuts the height: a 4:3 recording in a 16:9 canvas
  // gives {1, 0.75}. The other case cuts the width.
  if (canvas >= recording) return {1, std::min(recording / canvas, 1.0)};
  return {std::min(canvas / recording, 1.0), 1};
}

}  // namespace

std::vector<PointerMove> SceneFollow::moves(const Track& track, const Project& project,
                                            const project_folder::ProjectFolder& folder) {
  std::vector<const Clip*> clips;
  for (const Clip& clip : track.clips) clips.push_back(&clip);
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  std::vector<PointerMove> result;
  for (const Clip* clip : clips) {
    const MediaContent* content = clip->content.as_media();
    if (!clip->enabled || clip->freezeFrame || !content) continue;
    const MediaItem* item = project.media_item(content->mediaID);
    if (!item || !item->pointer) continue;
    const PointerSource& source = *item->pointer;
    const PointerEvents events = PointerLogCache::shared().events(folder.url_for_path(source.cursor));
    const PointerClipRange range = PointerClipRange::of(*clip, source);
    for (const PointerEvent& event : *events) {
      if (event.kind != PointerEventKind::move || (source.segment && event.segment != *source.segment)) continue;
      if (const std::optional<double> at = range.timeline_time(event.time))
        result.push_back(PointerMove{*at, event.x, event.y});
    }
  }
  // Clips may overlap in time, so joining their moves clip by clip isn't enough. Equal times keep
  // the order of clip starts, then of the log.
  std::stable_sort(result.begin(), result.end(),
                   [](const PointerMove& a, const PointerMove& b) { return a.time < b.time; });
  return result;
}

SceneFollow SceneFollow::make(const Project& project, const project_folder::ProjectFolder& folder,
                              const std::optional<std::string>& format, double width, double height) {
  SceneFollow follow;
  const Track* screen = screen_track(project);
  if (!project.look || !screen) return follow;
  const ProjectLook& look = *project.look;

  bool enabled = true;
  double smoothing = kSmoothing;
  double dead_zone = kDeadZone;
  if (look.follow) {
    enabled = look.follow->enabled.value_or(true);
    smoothing = finite_or(look.follow->smoothing.value_or(kSmoothing), kSmoothing);
    // The finite check has to come before the clamp, which would let NaN through.
    dead_zone = std::clamp(finite_or(look.follow->deadZone.value_or(kDeadZone), kDeadZone), 0.0, 0.9);
    follow.widens = look.follow->widens.value_or(true);
  }
  const double fps = pointer_frame_rate(project.settings.frameRate);
  // The qualifier is needed: a bare moves here would already mean the variable being declared.
  const std::vector<PointerMove> moves = SceneFollow::moves(*screen, project, folder);
  double screen_end = 0;
  for (const Clip& clip : screen->clips)
    if (clip.enabled) screen_end = std::max(screen_end, end_of(clip).seconds());

  if (width > 0 && height > 0 && look.fills_in(format)) {
    for (const Clip& clip : screen->clips) {
      const MediaContent* content = clip.content.as_media();
      const MediaItem* item = content ? project.media_item(content->mediaID) : nullptr;
      // Clips without a usable picture size are passed over; the first one with a size decides the
      // window, and the break below keeps later clips from changing it.
      if (!item || !item->hasVideo || !item->width || !item->height || *item->width <= 0 || *item->height <= 0)
        continue;
      const auto size =
          fill_size(width / height, static_cast<double>(*item->width), static_cast<double>(*item->height));
      // {1, 1} means that the whole recording fits, so there is no window to move and both window
      // and path stay unset.
      if (size.first < 1 || size.second < 1) {
        follow.window = size;
        // With following off or no moves the window is still set but has no path, and fill_window
        // then returns its input.
        if (enabled && !moves.empty())
          follow.fill_path = FollowCamera::build(moves, std::nullopt, size.first, size.second, 0, screen_end, fps,
                                                 smoothing, dead_zone);
      }
      break;
    }
  }

  const Track* zooms = zoom_track(project);
  if (!zooms || zooms->clips.empty() || moves.empty()) return follow;
  const double k = follow.window ? follow.window->first : 1;
  const double l = follow.window ? follow.window->second : 1;
  for (std::size_t index = 0; index < zooms->clips.size();) {
    const ZoomRun run = track_zoom_run(*zooms, index);
    // Taking the larger of the two makes the loop advance by at least one clip whatever run is
    // returned.
    index = std::max(run.last, index) + 1;
    std::vector<const ZoomRegion*> regions;
    for (std::size_t i = run.first; i <= run.last && i < zooms->clips.size(); ++i)
      if (const ZoomRegion* region = zooms->clips[i].content.as_zoom()) regions.push_back(region);
    // A run belongs to the source its first region targets, so a later region can't turn it into a
    // screen run.
    if (regions.empty() || regions.front()->target != LayoutSource::screen) continue;
    const auto following = std::find_if(regions.begin(), regions.end(), [](const ZoomRegion* r) { return r->follow; });
    if (following == regions.end()) continue;
    const double run_smoothing = finite_or((*following)->follow->smoothing.value_or(kSmoothing), kSmoothing);
    const double start = zooms->clips[run.first].start.seconds();
    const double end = end_of(zooms->clips[run.last]).seconds();

    const ZoomRegion& first = *regions.front();
    double level = kDefaultLevel;
    std::optional<Point> focus;
    // An explicit level beats the rectangle's size, but the rectangle still supplies the focus.
    if (first.level) {
      level = clamped_level(*first.level);
      if (first.rect) focus = rect_centre(*first.rect);
    } else if (first.rect) {
      focus = rect_centre(*first.rect);
      // The smaller ratio keeps the whole rectangle in view: 0.5 wide by 1/3 high without a fill
      // window gives min(3, 2) = 2.
      level = clamped_level(std::min(l / std::max(first.rect->height, kTiny), k / std::max(first.rect->width, kTiny)));
    }
    if (!focus) {
      if (first.center) {
        focus = first.center;
      } else {
        // The moves are sorted, so the last assignment is the latest position at or before the
        // start. If there is none, the focus stays empty.
        for (const PointerMove& move : moves)
          if (move.time <= start) focus = Point{move.x, move.y};
      }
    }
    std::vector<PointerMove> points;
    for (const PointerMove& move : moves)
      if (start <= move.time && move.time < end) points.push_back(move);
    follow.runs.push_back(SceneFollowZoomRun{
        FollowCamera::build(points, focus, k / level, l / level, start, end - start, fps, run_smoothing, dead_zone),
        start, end, level, k});
  }
  return follow;
}

Rect SceneFollow::fill_window(const SceneFollow& follow, const Rect& window, bool smooth, double time) {
  if (!follow.fill_path || follow.fill_path->samples.empty()) return window;
  const Point centre = follow.fill_path->centre_at(time, smooth);
  const double w = std::abs(window.width);
  const double h = std::abs(window.height);
  // The centre is limited before half the size is taken off: with a window 0.316 wide and the
  // pointer at 0.95, the right edge stops at 1.
  return Rect{allowed_centre(centre.x, window.width) - w / 2, allowed_centre(centre.y, window.height) - h / 2, w, h};
}

ZoomState SceneFollow::adjusted(const SceneFollow& follow, const ZoomState& zoom, LayoutSource source, bool smooth,
                                double time) {
  if (source != LayoutSource::screen) return zoom;
  ZoomState result = zoom;
  double lag = 0;
  if (follow.fill_path && !follow.fill_path->samples.empty()) lag = distance(follow.fill_path->sample_at(time));
  for (const SceneFollowZoomRun& run : follow.runs) {
    // The end is exclusive, so of two adjoining runs the later one owns the shared instant.
    if (!(run.start <= time && time < run.end)) continue;
    if (!run.camera.samples.empty()) {
      // The amount is carried over from the incoming zoom, so its ramps still apply to the run's
      // level.
      result = ZoomState{run.level, run.camera.centre_at(time, smooth), std::nullopt, zoom.amount, zoom.target};
      lag = std::max(lag, distance(run.camera.sample_at(time)) / std::max(run.window_width, kTiny));
    }
    break;
  }
  // Written as a negation so that a NaN lag also returns here.
  if (!(lag > 0) || !follow.widens) return result;
  double level = kDefaultLevel;
  if (result.level) {
    level = *result.level;
  } else if (result.rect) {
    const double k = follow.window ? follow.window->first : 1;
    const double l = follow.window ? follow.window->second : 1;
    level = std::min(k / std::max(result.rect->width, kTiny), l / std::max(result.rect->height, kTiny));
  }
  level = clamped_level(level);
  // At level 1 there is nothing to widen, and the division by level - 1 below would be by zero.
  if (level > 1) {
    const double a = std::isnan(result.amount) ? 0 : std::clamp(result.amount, 0.0, 1.0);
    const double effective = (level - 1) * a + 1;
    // Solves 1 + (level - 1) * amount = 1.4 / lag. Level 2 at full amount with lag 0.8 gives 1.6,
    // over the limit, so the amount becomes 1.75 - 1 = 0.75. A lag above 1.4 gives 0, and the
    // amount is never raised.
    if (std::isfinite(lag) && effective * lag > kMostLagTimesLevel)
      result.amount = (std::max(kMostLagTimesLevel / lag, 1.0) - 1) / (level - 1);
  }
  return result;
}

}  // namespace corvelin
