/*
 * Finds the moments where a screen recording swaps one still page for another with no transition.
 * page_changes walks each run of frames, looks for a jump in the tile levels and follows it to a
 * frame that then holds for about half a second. A jump is kept only if it is large enough, had
 * calm before it, isn't a scroll according to scrolled_match, and has a visible screen clip on
 * both sides with no transition nearby. The check ranges are applied last, so frames outside them
 * still count as evidence for the calm before and the hold after.
 */
#include "core/checks/page_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "core/checks/coverage.h"
#include "core/checks/frame_runs.h"
#include "core/editing/track_editing.h"
#include "core/numeric/saturating.h"

namespace corvelin::quality_check {
namespace {

// Has to hold before changed_share or mean_difference is called: both index the two frames in step
// and divide by the tile count.
bool comparable(const FrameStats& a, const FrameStats& b) { return !a.luma.empty() && a.luma.size() == b.luma.size(); }

// The share of tiles whose levels differ by 7 or more; the frames must be comparable.
double changed_share(const FrameStats& a, const FrameStats& b) {
  std::size_t changed = 0;
  for (std::size_t k = 0; k < a.luma.size(); ++k) changed += std::abs(a.luma[k] - b.luma[k]) >= 7 ? 1 : 0;
  return static_cast<double>(changed) / static_cast<double>(a.luma.size());
}

// Frames with different tile grids are never within any share, so a change of grid can't pass as
// calm or settled.
bool within(const FrameStats& a, const FrameStats& b, double share) {
  return comparable(a, b) && changed_share(a, b) <= share;
}

// Tells a strong change from a faint one of the same area: 15 of 100 tiles moving by 30 levels
// gives 4.5, by 7 levels only 1.05.
double mean_difference(const FrameStats& a, const FrameStats& b) {
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < a.luma.size(); ++k) sum += std::abs(a.luma[k] - b.luma[k]);
  return static_cast<double>(sum) / static_cast<double>(a.luma.size());
}

// A missing id, a clip that isn't on this track and a clip without a media item all count as not
// being a screen recording.
bool is_screen_clip(const Track& track, const std::optional<std::string>& id, const MediaIndex& media) {
  if (!id) return false;
  const auto clip = std::find_if(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return c.id == *id; });
  if (clip == track.clips.end()) return false;
  const MediaItem* item = media_of(*clip, media);
  return item != nullptr && item->role == MediaRole::screen;
}

// At 30 fps, 0.5 s gives 15 frames and 0.3 s gives 9. The minimum of 1 keeps a window from
// vanishing at very low frame rates.
std::size_t window_frames(double seconds, double frame_seconds) {
  return static_cast<std::size_t>(std::max<std::int64_t>(1, round_half_away<std::int64_t>(seconds / frame_seconds)));
}

// The mean difference of the moved rows of `y` against `x` shifted by half of `step` rows (averaging two rows
// for odd steps), infinite when fewer than half of the moved rows have partners inside the strip.
double shifted_mean(const std::vector<double>& x, const std::vector<double>& y, const std::vector<std::size_t>& moved,
                    std::int64_t step, bool downward) {
  const std::int64_t r = static_cast<std::int64_t>(x.size());
  const std::int64_t sign = downward ? 1 : -1;
  // Partner rows t + near and t + far: the same row for even steps, two neighbours to average for odd ones.
  const std::int64_t near = sign * (step % 2 == 0 ? step / 2 : (step - 1) / 2);
  // Step 5 downward gives near 2 and far 3, so a row is compared with the average of the rows 2
  // and 3 below it, a shift of 2.5. Upward, both offsets are negative.
  const std::int64_t far = sign * (step % 2 == 0 ? step / 2 : (step + 1) / 2);
  double sum = 0;
  std::size_t compared = 0;
  for (const std::size_t row : moved) {
    const std::int64_t a = static_cast<std::int64_t>(row) + near;
    const std::int64_t b = static_cast<std::int64_t>(row) + far;
    if (std::min(a, b) < 0 || std::max(a, b) >= r) continue;
    sum += std::abs(y[row] - (x[static_cast<std::size_t>(a)] + x[static_cast<std::size_t>(b)]) / 2.0);
    ++compared;
  }
  // Without this limit a large shift could win on a few rows that happen to agree. Infinity lets
  // the caller's minimum ignore the shift.
  if (compared == 0 || 2 * compared < moved.size()) return std::numeric_limits<double>::infinity();
  return sum / static_cast<double>(compared);
}

}  // namespace

std::vector<std::size_t> differing_positions(const std::vector<double>& x, const std::vector<double>& y,
                                             std::size_t first, std::size_t last) {
  std::vector<std::size_t> out;
  // Stops at the end of the shorter row, so `last` may lie beyond either of them.
  for (std::size_t i = first; i < last && i < x.size() && i < y.size(); ++i)
    if (std::abs(x[i] - y[i]) > 2) out.push_back(i);
  return out;
}

ScrollMatch scrolled_match(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  const std::size_t length = before.size();
  // Four equal strips are needed, so the shortest profile accepted has 48 values.
  if (after.size() != length || length % 4 != 0 || length < 45) return {};
  const std::size_t r = length / 4;
  double change = 0;
  double residual = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::vector<double> x(before.begin() + k * r, before.begin() + (k + 1) * r);
    const std::vector<double> y(after.begin() + k * r, after.begin() + (k + 1) * r);
    const std::vector<std::size_t> moved = differing_positions(x, y, 0, r);
    double base = 0;
    for (const std::size_t t : moved) base += std::abs(x[t] - y[t]);
    // A strip with too few moved rows adds to neither total. For a profile of 240 values, a strip
    // needs at least 6 moved rows out of 60.
    if (moved.size() < length / 40 || moved.empty()) continue;
    base /= static_cast<double>(moved.size());
    // Starting from the unshifted difference means no strip can end up worse than no shift at all,
    // so the residual ratio stays between 0 and 1.
    double best = base;
    // Steps are half rows: for 240 values they run from 4 to 40, which is 2 to 20 rows. Each strip
    // picks its own best shift.
    for (std::int64_t step = 4; step <= static_cast<std::int64_t>(length / 6); ++step)
      best = std::min({best, shifted_mean(x, y, moved, step, true), shifted_mean(x, y, moved, step, false)});
    change += base * static_cast<double>(moved.size());
    residual += best * static_cast<double>(moved.size());
  }
  // The change must average at least one level over the whole profile. This also keeps the
  // division below away from zero.
  if (!(change / static_cast<double>(length) >= 1.0)) return {};
  return ScrollMatch{true, residual / change};
}

bool transition_covers(Time t, const Project& project, const MediaIndex& media) {
  const Time frame = project.settings.frameRate.frame_duration();
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Transition& transition : track.transitions) {
      const std::optional<TimeRange> window = transition_window(transition, track);
      if (!window) continue;
      // Both ends are widened by one frame and included, so a jump right at the edge of a
      // transition is still covered.
      if (!(window->start - frame <= t && t <= window->start + window->duration + frame)) continue;
      if (is_screen_clip(track, transition.fromClipID, media) || is_screen_clip(track, transition.toClipID, media))
        return true;
    }
  }
  return false;
}

std::vector<CheckProblem> page_changes(const Project& project, const std::vector<TimeRange>& ranges,
                                       const std::vector<FrameStats>& frames) {
  const Time frame = project.settings.frameRate.frame_duration();
  // A frame duration below one flick would make the window sizes below divide by zero.
  if (frame.flicks < 1) return {};
  const double frame_seconds = frame.seconds();
  const std::size_t settle_frames = window_frames(0.5, frame_seconds);
  const std::size_t calm_frames = window_frames(0.3, frame_seconds);
  const MediaIndex media = media_index(project);

  std::vector<CheckProblem> out;
  for (const IndexRange& run : contiguous_runs(frames, frame)) {
    const std::span<const FrameStats> s(frames.data() + run.start, run.end - run.start);
    const std::size_t n = s.size();
    std::size_t i = 1;
    while (i < n) {
      const FrameStats& prev = s[i - 1];
      const FrameStats& cur = s[i];
      // Frames with different tile grids fall through as a change, since no share can be worked
      // out for them.
      if (comparable(prev, cur) && changed_share(prev, cur) < 0.05) {
        ++i;
        continue;
      }
      std::optional<std::size_t> settle;
      // Tries the changed frame and the five after it. The whole hold must fit in the run, so a
      // jump too close to its end is not reported.
      for (std::size_t j = i; j < std::min(i + 6, n) && j + settle_frames < n; ++j) {
        bool settled = true;
        for (std::size_t k = j + 1; k <= j + settle_frames && settled; ++k) settled = within(s[k], s[j], 0.05);
        if (settled) {
          settle = j;
          break;
        }
      }
      if (!settle) {
        ++i;
        continue;
      }
      const std::size_t change_at = i;
      // Moves past the settled frame before the tests below, so each `continue` there still
      // advances the loop.
      i = *settle + 1;
      const FrameStats& settled = s[*settle];

      // Stays at 1 when the tile grids differ, so such a jump is reported as 100%.
      double share = 1;
      if (comparable(prev, settled)) {
        share = changed_share(prev, settled);
        if (!(share >= 0.2 || (share >= 0.14 && mean_difference(prev, settled) >= 4))) continue;
      }
      // With a change at frame 40 and 9 calm frames, frames 30 to 38 are compared with frame 39.
      // Near the start of a run the window shrinks, and an empty one counts as calm.
      const std::size_t calm_from = change_at - 1 >= calm_frames ? change_at - 1 - calm_frames : 0;
      bool calm = true;
      for (std::size_t k = calm_from; k + 1 < change_at && calm; ++k) calm = within(s[k], prev, 0.1);
      if (!calm) continue;
      const ScrollMatch scroll = scrolled_match(prev.scanlines, settled.scanlines);
      // Shifting explains at least 90% of the change, so this is a scroll. Frames without
      // scanlines never match and go on to the next tests.
      if (scroll.matched && scroll.residual <= 0.1) continue;
      const Clip* before = top_screen_clip(prev.time, project, media);
      const Clip* after = top_screen_clip(cur.time, project, media);
      if (before == nullptr || after == nullptr) continue;
      if (!screen_shows(prev.time, project, media) || !screen_shows(cur.time, project, media) ||
          transition_covers(cur.time, project, media))
        continue;

      const std::string middle = fmt::format("{}% of the screen recording changes at once, then holds.",
                                             std::max(1, round_half_away<int>(share * 100)));
      CheckProblem p;
      p.kind = CheckProblemKind::pageChange;
      p.start = cur.time;
      // The end lies one frame past the settled one: a change at frame 40 that settles at 45 spans
      // 40 to 46.
      p.end = settled.time + frame;
      if (before->id != after->id) {
        p.message = fmt::format(
            "Page change at a cut, with no transition: {} If it's a new page, push it (0.7 s, on the Screen track).",
            middle);
        p.clipIDs = {before->id, after->id};
      } else {
        p.message = fmt::format(
            "Page change inside a clip, with no transition: {} If it's a new page, push it: freeze 0.35 s either "
            "side and push between the freezes.",
            middle);
        p.clipIDs = {before->id};
      }
      out.push_back(std::move(p));
    }
  }
  // Only the start decides, and a range's end is excluded; a change may run on past the range it
  // starts in.
  std::erase_if(out, [&](const CheckProblem& p) {
    return std::none_of(ranges.begin(), ranges.end(),
                        [&](const TimeRange& r) { return r.start <= p.start && p.start < r.start + r.duration; });
  });
  return out;
}

}  // namespace corvelin::quality_check
