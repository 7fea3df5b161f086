/*
 * Finds clips enlarged far beyond their own pixels and stretches where a screen recording has few
 * frames while the rendered screen is moving. `soft_pictures` needs only the project and the
 * ranges. `low_frame_rates` compares two sources, the recorded frame times mapped to the timeline
 * and the changes `screen_motion` finds in the rendered frames; it judges half-second windows and
 * joins slow neighbours into problems of at least a second.
 */
#include "core/checks/low_frame_rate.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "core/checks/coverage.h"
#include "core/checks/frame_runs.h"
#include "core/checks/timeline_lookup.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"

namespace corvelin::quality_check {
namespace {

constexpr Time kSecond{Time::per_second};
constexpr Time kHalfSecond{Time::per_second / 2};
// The shortest remainder at the end of a stretch that still gets a window of its own.
constexpr Time kQuarterSecond{Time::per_second / 4};

// A slow half-second window: where it starts, its length in seconds, the recorded frames inside it.
struct SlowWindow {
  Time start;
  Time end;
  std::size_t recorded = 0;
};

// Where the screen render runs, and the frames in which its picture changed.
struct ScreenMotion {
  std::vector<TimeRange> spans;
  std::vector<Time> changes;
};

// The first frame of a run has no neighbour to compare with, so a jump in the scan does not count
// as a change of picture.
ScreenMotion screen_motion(const std::vector<FrameStats>& frames, Time frame) {
  ScreenMotion motion;
  for (const IndexRange& run : contiguous_runs(frames, frame)) {
    // The span reaches one frame past the last frame's time, as that frame is on screen for its
    // whole duration.
    motion.spans.push_back(
        TimeRange{frames[run.start].time, frames[run.end - 1].time + frame - frames[run.start].time});
    for (std::size_t j = run.start + 1; j < run.end; ++j) {
      const std::vector<std::uint8_t>& before = frames[j - 1].luma;
      const std::vector<std::uint8_t>& now = frames[j].luma;
      // Frames without tiles or on different grids cannot be compared tile by tile and count as
      // changed.
      bool changed = before.empty() || before.size() != now.size();
      // One tile is enough, if it moves by more than 6 of 255 levels: 100 to 107 is a change, 100
      // to 106 is not.
      for (std::size_t k = 0; k < now.size() && !changed; ++k) changed = std::abs(before[k] - now[k]) > 6;
      if (changed) motion.changes.push_back(frames[j].time);
    }
  }
  // Counted by binary search; frames scanned out of order still count once each.
  std::sort(motion.changes.begin(), motion.changes.end());
  return motion;
}

// The times (sorted) in [from, to).
std::size_t count_in(const std::vector<Time>& times, Time from, Time to) {
  // An empty or reversed interval ends here; for a reversed one the difference below would be
  // negative and wrap to a huge count.
  if (!(from < to)) return 0;
  return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), to) -
                                  std::lower_bound(times.begin(), times.end(), from));
}

// The recorded frames shown over [from, to) of the clip, in timeline time.
std::vector<Time> recorded_on_timeline(const Clip& clip, const std::vector<Time>& recorded, Time from, Time to) {
  // With the clip at 10 s, its source starting at 4 s and speed 2, timeline 11 s is source 6 s.
  // The way back below divides by the speed, so the speed must be above 0, which the caller
  // checks.
  const auto to_source = [&](Time t) {
    return clip.sourceStart + Time::from_seconds((t - clip.start).seconds() * clip.speed);
  };
  const auto first = std::lower_bound(recorded.begin(), recorded.end(), to_source(from));
  // Searching on from `first` keeps `last` from landing before it.
  const auto last = std::lower_bound(first, recorded.end(), to_source(to));
  std::vector<Time> out;
  for (auto it = first; it != last; ++it)
    out.push_back(clip.start + Time::from_seconds((*it - clip.sourceStart).seconds() / clip.speed));
  std::sort(out.begin(), out.end());  // frame times out of order must not upset the counting
  return out;
}

}  // namespace

// Keyframes whose value is not a number are left out, so the result can be shorter than the input.
std::vector<double> scale_values(const std::vector<Keyframe>& keyframes) {
  std::vector<double> out;
  for (const Keyframe& k : keyframes)
    if (const double* v = k.value.as_number()) out.push_back(*v);
  return out;
}

std::vector<CheckProblem> soft_pictures(const Project& project, const std::vector<TimeRange>& ranges) {
  const std::int64_t canvas_w = project.settings.width;
  const std::int64_t canvas_h = project.settings.height;
  const MediaIndex media = media_index(project);
  std::vector<CheckProblem> out;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      if (!clip.enabled) continue;
      const Time end = clip.start + clip.duration;
      // Both comparisons are strict, so a clip that only touches a range is skipped.
      if (std::none_of(ranges.begin(), ranges.end(),
                       [&](const TimeRange& r) { return r.start < end && clip.start < r.start + r.duration; }))
        continue;
      const MediaItem* item = media_of(clip, media);
      // The size is a divisor below, so clips whose media has no size of at least 1 by 1 are
      // passed over.
      if (item == nullptr || !item->width || !item->height || *item->width < 1 || *item->height < 1) continue;
      const std::int64_t w = *item->width;
      const std::int64_t h = *item->height;
      // The smaller ratio makes the whole picture fit the canvas: 640x360 on 1920x1080 gives 3.
      const double fit = std::min(static_cast<double>(canvas_h) / static_cast<double>(h),
                                  static_cast<double>(canvas_w) / static_cast<double>(w));
      double scale = clip.video ? clip.video->transform.scale : 1.0;
      // The largest keyframed scale counts, and the clip's own scale acts as a floor under it.
      if (const auto keys = clip.keyframes.find("video.transform.scale"); keys != clip.keyframes.end())
        for (const double v : scale_values(keys->second)) scale = std::max(scale, v);
      const double magnification = fit * scale;
      // The margin over 3 leaves an exact threefold enlargement unreported despite rounding. The
      // 640x360 example passes at scale 1; at scale 1.5 it is reported as 4.5x and 150%.
      if (!(magnification > 3.001)) continue;
      CheckProblem p;
      p.kind = CheckProblemKind::soft;
      // The problem covers the whole clip, even where only part of it lies in the ranges.
      p.start = clip.start;
      p.end = end;
      p.clipIDs = {clip.id};
      p.message = fmt::format("Soft: {} is shown at {:.1f}x its own pixels ({}x{} at {}% on a {}x{} frame).",
                              last_path_component(item->path), magnification, w, h,
                              round_half_away<std::int64_t>(scale * 100), canvas_w, canvas_h);
      out.push_back(std::move(p));
    }
  }
  return out;
}

std::vector<CheckProblem> low_frame_rates(const Project& project, const std::vector<TimeRange>& ranges,
                                          const RecordedFrameTimes& frame_times,
                                          const std::vector<FrameStats>& screen_frames) {
  const FrameRate rate = project.settings.frameRate;
  const Time frame = rate.frame_duration();
  // Both values are divisors later on, directly or through the frame length, so an unusable rate
  // ends the check.
  if (frame.flicks < 1 || rate.denominator < 1) return {};
  const double fps = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
  // Half the project's rate, at most 12 fps: a 30 fps project gives 12, a 20 fps project 10.
  const double limit = std::min(fps * 0.5, 12.0);
  const MediaIndex media = media_index(project);
  const ScreenMotion motion = screen_motion(screen_frames, frame);
  // Merged first, so overlapping ranges do not report the same stretch twice.
  const std::vector<TimeRange> merged = merge(ranges);
  const auto in_screen_span = [&](Time m) {
    return std::any_of(motion.spans.begin(), motion.spans.end(),
                       [&](const TimeRange& s) { return s.start <= m && m < s.start + s.duration; });
  };

  std::vector<CheckProblem> out;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      // A frozen frame has no motion to judge, and the mapping to source time needs a positive
      // speed.
      if (!clip.enabled || clip.freezeFrame || !(clip.speed > 0)) continue;
      const MediaItem* item = media_of(clip, media);
      if (item == nullptr || item->role != MediaRole::screen) continue;
      const auto recorded_times = frame_times.find(item->id);
      if (recorded_times == frame_times.end() || recorded_times->second.empty()) continue;
      const Time clip_end = clip.start + clip.duration;
      for (const TimeRange& range : merged) {
        const Time a = std::max(clip.start, range.start);
        const Time b = std::min(clip_end, range.start + range.duration);
        // No problem shorter than a second is reported, so a shorter overlap cannot yield one.
        if (b - a < kSecond) continue;
        // Read with a margin around the overlap, because the rate below is measured around a
        // window's middle and can reach past `a` or `b`.
        const std::vector<Time> recorded = recorded_on_timeline(
            clip, recorded_times->second, std::max(clip.start, a - kSecond), std::min(b + kSecond, clip_end));

        std::vector<SlowWindow> slow;
        for (Time u = a;;) {
          // Windows are half a second, the last one possibly shorter: 1.3 s gives 0.5, 0.5 and
          // 0.3, while 1.6 s gives three of 0.5 and drops the last 0.1.
          const Time v = std::min(b, u + kHalfSecond);
          const double length = (v - u).seconds();
          const Time m =
              u + Time{saturating_mul(round_half_away<std::int64_t>(length * 0.5 * 48'000.0), Time::per_sample_48k)};
          // The rate is taken over up to a second around the middle, clipped to the clip, which is
          // steadier than counting in the half-second window alone.
          const Time rate_from = std::max(clip.start, m - kHalfSecond);
          const Time rate_to = std::min(clip_end, m + kHalfSecond);
          if (rate_to - rate_from >= kHalfSecond) {
            const double recorded_rate =
                static_cast<double>(count_in(recorded, rate_from, rate_to)) / (rate_to - rate_from).seconds();
            const double changes = static_cast<double>(count_in(motion.changes, u, v));
            const Clip* shown = top_screen_clip(m, project, media);
            // Few recorded frames are normal while the screen stands still, so the render must
            // also show a change within the window; at half a second the bound is 0.75, so one is
            // enough. The middle must lie in a scanned span, and this clip must be the screen clip
            // on show there.
            if (!motion.spans.empty() && in_screen_span(m) && recorded_rate < limit && changes >= 1.5 * length &&
                shown != nullptr && shown->id == clip.id && screen_shows(m, project, media))
              slow.push_back(SlowWindow{u, v, count_in(recorded, u, v)});
          }
          // The loop's only exit: a remainder under a quarter second is left unjudged.
          if (b - v < kQuarterSecond) break;
          u = v;
        }

        for (std::size_t i = 0; i < slow.size();) {
          std::size_t j = i + 1;
          // Windows join while each starts exactly where the one before ended; a window that was
          // not slow breaks the chain.
          std::size_t frames_seen = slow[i].recorded;
          while (j < slow.size() && slow[j].start == slow[j - 1].end) frames_seen += slow[j++].recorded;
          const Time s = slow[i].start;
          const Time e = slow[j - 1].end;
          i = j;
          // A single slow window is too short to report; two full ones reach the second.
          if (e - s < kSecond) continue;
          // The average over the joined windows: 3 and 4 frames in two half seconds give 7. At
          // least 1, so the message does not speak of 0 fps.
          const std::int64_t about = std::max<std::int64_t>(
              round_half_away<std::int64_t>(static_cast<double>(frames_seen) / (e - s).seconds()), 1);
          CheckProblem p;
          p.kind = CheckProblemKind::lowFrameRate;
          p.start = s;
          p.end = e;
          p.clipIDs = {clip.id};
          p.message = fmt::format(
              "Low frame rate: the screen recording moves at about {} fps here, against the project's {}, for {}, so "
              "it looks choppy. The system records the screen as it changes, and slowed right down here. Cover it: "
              "go full screen on the camera over it (B-roll works too), or cut it.",
              about, frame_rate_text(rate), duration_text(e - s));
          out.push_back(std::move(p));
        }
      }
    }
  }
  return out;
}

}  // namespace corvelin::quality_check
