/*
 * Works out from the timeline where screen and camera pictures lie on the canvas, and uses that to
 * find stretches of frames in which the picture stands still. Clip settings become a box in canvas
 * fractions, boxes become tile masks on a frame's grid, and the masks tell the frame comparison
 * which tiles to leave out. A later video track is treated as drawn above an earlier one
 * throughout. Nothing is stored between calls.
 */
#include "core/checks/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/clip_settings/clip_parameters.h"

namespace corvelin::quality_check {
namespace {

bool shows_media(const Clip& clip) { return clip.content.kind() == ClipContent::Kind::media; }

// Only for clips that passed shows_media: std::get throws when the content holds another
// alternative.
const std::string& media_id(const Clip& clip) { return std::get<MediaContent>(clip.content.value).mediaID; }

// The order of the conditions matters, since media_id may only be asked of a media clip.
bool is_screen_clip(const Clip& clip, const std::set<std::string, std::less<>>& screen_ids) {
  return clip.enabled && shows_media(clip) && screen_ids.contains(media_id(clip));
}

// Accepts null, so the result of a clip lookup can be passed in unchecked.
bool has_role(const Clip* clip, const MediaIndex& media, MediaRole role) {
  if (clip == nullptr || !clip->enabled) return false;
  const MediaItem* item = media_of(*clip, media);
  return item != nullptr && item->role == role;
}

// Each side is held at zero on its own. For a box inverted both ways the plain product of two
// negative sides would be positive.
double area(const QualityCheckBox& box) {
  return std::max(0.0, box.right - box.left) * std::max(0.0, box.bottom - box.top);
}

// The right and bottom edges are excluded, so a point on the line between two adjoining boxes
// belongs to one of them.
bool holds(const QualityCheckBox& box, double x, double y) {
  return box.left <= x && x < box.right && box.top <= y && y < box.bottom;
}

// Checked before the cast, as a negative count would turn into a huge unsigned size.
std::size_t tile_count(std::int64_t columns, std::int64_t rows) {
  if (columns < 1 || rows < 1) return 0;
  return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
}

// How two frames' tiles differ, leaving out the border and tiles that are camera in `skip_a` and/or `skip_b`
// (both, or either, by `camera_in_both`): the tiles that differ by more than 2, and by more than 6.
struct TileChanges {
  // A tile counted in above_six is counted here as well.
  std::size_t above_two = 0;
  std::size_t above_six = 0;
};

// Both frames and both masks must have at least as many tiles as the edge mask; still_runs checks
// the frames' grids before it calls this.
TileChanges changes(const FrameStats& a, const FrameStats& b, const TileMask& edge, const TileMask& camera_a,
                    const TileMask& camera_b, bool camera_in_both) {
  TileChanges out;
  for (std::size_t k = 0; k < edge.size(); ++k) {
    if (edge[k]) continue;
    // With camera_in_both, a tile the camera has just entered or left is still compared; without
    // it, one camera frame is enough to skip the tile.
    if (camera_in_both ? (camera_a[k] && camera_b[k]) : (camera_a[k] || camera_b[k])) continue;
    const int d = std::abs(a.luma[k] - b.luma[k]);
    // Both limits are strict: a difference of 2 counts nowhere, and a difference of 6 counts only
    // as above two.
    out.above_two += d > 2 ? 1 : 0;
    out.above_six += d > 6 ? 1 : 0;
  }
  return out;
}

}  // namespace

std::set<std::string, std::less<>> screen_picture_ids(const Project& project) {
  std::set<std::string, std::less<>> ids;
  for (const MediaItem& item : project.media)
    if (item.role == MediaRole::screen && item.hasVideo) ids.insert(item.id);
  return ids;
}

std::vector<TimeRange> screen_clip_spans(const Project& project, const std::set<std::string, std::less<>>& screen_ids) {
  std::vector<TimeRange> spans;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips)
      if (is_screen_clip(clip, screen_ids)) spans.push_back(TimeRange{clip.start, clip.duration});
  }
  return spans;
}

// Overlapping inputs would give overlapping results, since nothing is merged here; screen_ranges
// merges both lists first.
std::vector<TimeRange> screen_overlaps(const std::vector<TimeRange>& check_ranges,
                                       const std::vector<TimeRange>& screen_spans) {
  std::vector<TimeRange> out;
  for (const TimeRange& range : check_ranges) {
    for (const TimeRange& span : screen_spans) {
      const Time start = std::max(range.start, span.start);
      const Time end = std::min(range.end(), span.end());
      // Strict, so ranges that merely touch give nothing: 4-7 s against 0-4 s has start and end
      // both at 4.
      if (start < end) out.push_back(TimeRange{start, end - start});
    }
  }
  return out;
}

std::optional<Project> screen_only(const Project& project) {
  const auto screen_ids = screen_picture_ids(project);
  Project copy = project;
  bool kept = false;
  // Tracks are emptied, not removed, so an index means the same track in the copy and in the
  // project. The clips are read from the project because those of the copy are already gone.
  for (std::size_t i = 0; i < copy.videoTracks.size(); ++i) {
    Track& track = copy.videoTracks[i];
    track.transitions.clear();
    track.clips.clear();
    const Track& original = project.videoTracks[i];
    if (original.hidden) continue;
    for (const Clip& clip : original.clips) {
      if (!is_screen_clip(clip, screen_ids)) continue;
      Clip plain = clip;
      plain.video.reset();  // full frame, default picture settings, no effects
      plain.keyframes.clear();
      track.clips.push_back(std::move(plain));
      kept = true;
    }
  }
  for (Track& track : copy.audioTracks) {
    track.clips.clear();
    track.transitions.clear();
  }
  if (!kept) return std::nullopt;
  return copy;
}

std::vector<TimeRange> screen_ranges(const Project& project, const std::vector<TimeRange>& ranges) {
  // Merging turns adjoining clips at 0-2 s and 2-4 s into one span, so a check range across them
  // gives one result instead of two.
  return screen_overlaps(merge(ranges), merge(screen_clip_spans(project, screen_picture_ids(project))));
}

// The picture is fitted inside the canvas, scaled, and centred on its position, then cropped and
// clipped. A 1000 x 1000 picture on a 3840 x 2160 canvas has a fit of 2.16 and is 2160 pixels
// wide, so at the centre it spans 0.21875 to 0.78125 of the width.
std::optional<QualityCheckBox> on_screen(const Clip& clip, const MediaItem* media, Time t, const Project& project) {
  const double canvas_w = static_cast<double>(project.settings.width);
  const double canvas_h = static_cast<double>(project.settings.height);
  double w = 0, h = 0;
  switch (clip.content.kind()) {
    case ClipContent::Kind::graphic:
    case ClipContent::Kind::solid:
      w = canvas_w;
      h = canvas_h;
      break;
    case ClipContent::Kind::media:
      if (media == nullptr || !(media->hasVideo || media->kind == MediaKind::image)) return std::nullopt;
      // Media of unknown size is taken to be as large as the canvas.
      w = media->width ? static_cast<double>(*media->width) : canvas_w;
      h = media->height ? static_cast<double>(*media->height) : canvas_h;
      break;
    default: return std::nullopt;  // text, adjustment, layout and zoom clips have no picture of their own
  }
  // The settings are asked for at the time since the clip's start, not at timeline time.
  const VideoProperties video = clip_resolved_video(clip, t - clip.start);
  // Written as negated comparisons so that NaN is turned away too. It also keeps zero sizes out of
  // the divisions below.
  if (!(video.opacity > 0) || !(w > 0) || !(h > 0) || !(canvas_w > 0) || !(canvas_h > 0)) return std::nullopt;

  const double fit = std::min(canvas_h / h, canvas_w / w) * video.transform.scale;
  const double px = video.transform.position.x * canvas_w;
  const double py = video.transform.position.y * canvas_h;
  const Crop& crop = video.crop;
  // Crops are fractions of the picture measured from its edges, and they trim it without moving
  // its centre: a left crop of 0.25 on a canvas-filling picture puts the left edge at 0.25.
  const double left = (px + w * (crop.left - 0.5) * fit) / canvas_w;
  const double top = (py + h * (crop.top - 0.5) * fit) / canvas_h;
  const double right = (px + w * (0.5 - crop.right) * fit) / canvas_w;
  const double bottom = (py + h * (0.5 - crop.bottom) * fit) / canvas_h;
  // Settings that are not numbers place the picture nowhere.
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
    return std::nullopt;
  // A picture wholly off the canvas ends up inverted here, for example left 1.5 and right 1, which
  // the area test below then rejects.
  const QualityCheckBox box{std::max(0.0, left), std::max(0.0, top), std::min(1.0, right), std::min(1.0, bottom)};
  if (!(area(box) > 0)) return std::nullopt;
  return box;
}

// Finds the topmost visible screen recording, then looks for a picture above it that is large
// enough to hide it.
bool screen_shows(Time t, const Project& project, const MediaIndex& media) {
  const auto& tracks = project.videoTracks;
  if (tracks.empty() || media.empty()) return false;
  std::optional<std::size_t> screen;
  // Counts down from the last track; the test comes before the decrement because the index is
  // unsigned.
  for (std::size_t i = tracks.size(); i-- > 0;) {
    if (tracks[i].hidden) continue;
    if (has_role(clip_under(tracks[i], t), media, MediaRole::screen)) {
      screen = i;
      break;
    }
  }
  if (!screen) return false;
  for (std::size_t i = *screen + 1; i < tracks.size(); ++i) {
    if (tracks[i].hidden) continue;
    const Clip* clip = clip_under(tracks[i], t);
    if (clip == nullptr || !clip->enabled) continue;
    if (clip->video && clip->video->cutout && clip->video->cutout->enabled) continue;  // a cut-out person
    const auto box = on_screen(*clip, media_of(*clip, media), t, project);
    // Each picture is judged alone and exactly half already hides the screen, but two of 30 % each
    // do not add up.
    if (box && area(*box) >= 0.5) return false;
  }
  return true;
}

// Unlike screen_shows, this makes no exception for cut-out pictures.
std::vector<QualityCheckBox> covering_boxes(const Project& project, std::size_t track_index, Time t,
                                            const MediaIndex& media) {
  std::vector<QualityCheckBox> boxes;
  for (std::size_t i = track_index + 1; i < project.videoTracks.size(); ++i) {
    const Track& track = project.videoTracks[i];
    if (track.hidden) continue;
    const Clip* clip = clip_under(track, t);
    if (clip == nullptr || !clip->enabled) continue;
    if (const auto box = on_screen(*clip, media_of(*clip, media), t, project)) boxes.push_back(*box);
  }
  return boxes;
}

// A tile counts as camera when the camera's box overlaps it at all, but as covered only when its
// centre lies under a picture above. With four columns and a camera from 0.5 to 1, columns 2 and 3
// are marked; column 1 ends at 0.5 and merely touches.
TileMask camera_tiles(Time t, const Project& project, const MediaIndex& media, std::int64_t columns,
                      std::int64_t rows) {
  TileMask mask(tile_count(columns, rows), false);
  // Leaves before the divisions by the column and row counts, which may be zero here.
  if (mask.empty()) return mask;
  const double c_count = static_cast<double>(columns), r_count = static_cast<double>(rows);
  for (std::size_t i = 0; i < project.videoTracks.size(); ++i) {
    const Track& track = project.videoTracks[i];
    if (track.hidden) continue;
    const Clip* clip = clip_under(track, t);
    if (!has_role(clip, media, MediaRole::camera)) continue;
    const auto camera = on_screen(*clip, media_of(*clip, media), t, project);
    if (!camera) continue;
    const std::vector<QualityCheckBox> above = covering_boxes(project, i, t, media);
    for (std::int64_t r = 0; r < rows; ++r) {
      const double top = static_cast<double>(r) / r_count, bottom = static_cast<double>(r + 1) / r_count;
      if (!(top < camera->bottom && camera->top < bottom)) continue;
      for (std::int64_t c = 0; c < columns; ++c) {
        const double left = static_cast<double>(c) / c_count, right = static_cast<double>(c + 1) / c_count;
        if (!(left < camera->right && camera->left < right)) continue;
        const double x = (left + right) / 2, y = (top + bottom) / 2;
        const bool covered = std::any_of(above.begin(), above.end(), [&](const auto& box) { return holds(box, x, y); });
        // Flags are only ever set, so several cameras add up, and a cover above one camera does
        // not erase another's tiles.
        if (!covered) mask[static_cast<std::size_t>(r * columns + c)] = true;
      }
    }
  }
  return mask;
}

TileMask edge_tiles(std::int64_t columns, std::int64_t rows) {
  TileMask mask(tile_count(columns, rows), false);
  // On so small a grid each tile lies on the border, and masking them would leave nothing to
  // compare.
  if (columns <= 2 || rows <= 2) return mask;
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < columns; ++c) {
      if (r == 0 || r == rows - 1 || c == 0 || c == columns - 1) mask[static_cast<std::size_t>(r * columns + c)] = true;
    }
  }
  return mask;
}

std::vector<TileMask> camera_masks(std::span<const FrameStats> run, const Project& project, const MediaIndex& media) {
  std::vector<TileMask> masks;
  if (run.empty()) return masks;
  // Keeps the division below valid when a frame reports zero columns.
  const std::int64_t columns = std::max<std::int64_t>(run.front().columns, 1);
  const std::int64_t rows = static_cast<std::int64_t>(run.front().luma.size()) / columns;
  masks.reserve(run.size());
  for (const FrameStats& frame : run) masks.push_back(camera_tiles(frame.time, project, media, columns, rows));
  return masks;
}

// Marks the frames that break the stillness against the frame before, then walks the run and also
// cuts where the picture has drifted from the stretch's first frame. The returned ranges are
// half-open and cover the run without holes; a single frame gives 0 to 1.
std::vector<IndexRange> still_runs(std::span<const FrameStats> run, const Project& project, const MediaIndex& media) {
  const std::size_t n = run.size();
  if (n == 0) return {};
  const std::int64_t columns = std::max<std::int64_t>(run.front().columns, 1);
  const std::int64_t rows = static_cast<std::int64_t>(run.front().luma.size()) / columns;
  const TileMask edge = edge_tiles(columns, rows);
  const std::vector<TileMask> camera = camera_masks(run, project, media);
  // A frame off the first frame's grid cannot be compared tile by tile: it breaks the stillness.
  const auto on_grid = [&](std::size_t i) { return run[i].luma.size() == edge.size(); };

  std::vector<bool> moving(n, false), breaks(n, false);
  for (std::size_t i = 1; i < n; ++i) {
    // The frame after an off-grid one breaks too, because its size differs from its neighbour's.
    if (run[i].luma.size() != run[i - 1].luma.size() || !on_grid(i)) {
      breaks[i] = true;
      continue;
    }
    const TileChanges c = changes(run[i - 1], run[i], edge, camera[i - 1], camera[i], true);
    // One tile changing by more than 2 makes a frame moving, but breaking at once takes five tiles
    // changing by more than 6.
    moving[i] = c.above_two > 0;
    breaks[i] = c.above_six > 4;
  }
  // One still frame between moving ones still moves; four or more moving frames in a row each break.
  std::vector<bool> filled = moving;
  // Reads moving and writes filled, so a filled frame cannot spread to the next. Moving, still,
  // moving, moving becomes four in a row, and all four break.
  for (std::size_t i = 1; i + 1 < n; ++i) filled[i] = moving[i] || (moving[i - 1] && moving[i + 1]);
  for (const IndexRange& r : runs_of(filled))
    if (r.end - r.start >= 4)
      for (std::size_t i = r.start; i < r.end; ++i) breaks[i] = true;

  std::vector<IndexRange> stretches;
  std::size_t m = 0;
  for (std::size_t l = 1; l < n; ++l) {
    // Compared with the stretch's first frame, since small steps never show between neighbours: at
    // 2 per frame the difference is 6 after three frames, still allowed, and 8 after four, which
    // cuts. The grid tests must come first, as changes indexes both frames by the edge mask.
    const bool drifted = !breaks[l] && on_grid(m) && on_grid(l) &&
                         changes(run[m], run[l], edge, camera[m], camera[l], false).above_six >= 5;
    if (breaks[l] || drifted) {
      stretches.push_back({m, l});
      m = l;
    }
  }
  // The last stretch has no break to close it.
  stretches.push_back({m, n});
  return stretches;
}

}  // namespace corvelin::quality_check
