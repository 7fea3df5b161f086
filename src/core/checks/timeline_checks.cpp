/*
 * Finds timing problems in a project's timeline and adds hold repairs to flickers found elsewhere.
 * gaps merges the spans of the picture clips on visible video tracks and reports what the check
 * ranges leave bare; slivers walks each track separately and measures neighbouring clips. For a
 * flicker, hold_fixes takes the clips under its start from hold_candidates, top track first,
 * narrows them by keep_screen_candidates when a screen render has a frame inside the flicker, and
 * tries the first one left. Candidates are pointers into the project, which must stay alive and
 * unchanged while they are used.
 */
#include "core/checks/timeline_checks.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "core/checks/frame_checks.h"
#include "core/checks/timeline_lookup.h"
#include "core/clip_settings/clip_parameters.h"
#include "core/editing/edit_messages.h"

namespace corvelin::quality_check {
namespace {

// Text and adjustment clips fall to the default, so a stretch with nothing but those over it still
// counts as black.
bool covers_picture(const Clip& clip) {
  switch (clip.content.kind()) {
    case ClipContent::Kind::media:
    case ClipContent::Kind::graphic:
    case ClipContent::Kind::solid: return true;
    default: return false;
  }
}

CheckProblem gap_problem(Time start, Time end) {
  CheckProblem p;
  p.kind = CheckProblemKind::gap;
  p.start = start;
  p.end = end;
  p.message = fmt::format("Black: nothing on any video track for {}.", duration_text(end - start));
  return p;
}

// Sub-millisecond lengths keep their digits: "0.005 s", "0.000250 s".
std::string length_text(Time length) {
  const double seconds = static_cast<double>(length.flicks) / static_cast<double>(Time::per_second);
  return seconds < 0.001 ? fmt::format("{:.6f} s", seconds) : fmt::format("{:.3f} s", seconds);
}

bool touches_range(const std::vector<TimeRange>& ranges, Time start, Time end) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const TimeRange& r) { return r.start < end && start < r.start + r.duration; });
}

void add_slivers(const Track& track, const std::vector<TimeRange>& ranges, Time frame, const std::string& rate,
                 std::vector<CheckProblem>& out) {
  // The enabled clip with the latest end so far, which need not be the last one read. With clips
  // at 0-10, 2-3 and 10.005-12, the gap is measured from 10, not from 3.
  const Clip* previous = nullptr;
  for (const Clip& c : track.clips) {
    if (!c.enabled) continue;
    const Time end = c.start + c.duration;
    if (previous != nullptr) {
      const Time g = previous->start + previous->duration;
      const Time gap = c.start - g;
      // Overlapping clips give a negative gap and touching clips a zero one; neither is a sliver.
      if (gap.flicks > 0 && gap < frame && touches_range(ranges, g, c.start)) {
        CheckProblem p;
        p.kind = CheckProblemKind::sliver;
        p.start = g;
        p.end = c.start;
        p.clipIDs = {previous->id, c.id};
        // Half the gap is added to its start so that the suggested time falls within it: 1-1.01
        // gives 1.005. The division rounds down, so even a gap of one flick gets a time before the
        // next clip.
        p.message =
            fmt::format("Sliver: a {} gap between clips on \"{}\", under a frame at {} fps. closeGap at {} closes it.",
                        length_text(gap), track.name, rate, editing::json_seconds(g + Time{gap.flicks / 2}));
        out.push_back(std::move(p));
      }
    }
    if (c.duration < frame && touches_range(ranges, c.start, end)) {
      CheckProblem p;
      p.kind = CheckProblemKind::sliver;
      p.start = c.start;
      p.end = end;
      p.clipIDs = {c.id};
      p.message = fmt::format("Sliver: a {} clip on \"{}\", under a frame at {} fps.", length_text(c.duration),
                              track.name, rate);
      out.push_back(std::move(p));
    }
    // Runs after both checks, so a clip is measured against those before it and not against
    // itself.
    if (end > (previous != nullptr ? previous->start + previous->duration : Time{})) previous = &c;
  }
}

// Needs a clip with media content, as std::get throws on any other kind. The clips from
// hold_candidates qualify, because media_of found an item for them.
const std::string& media_id(const Clip& clip) { return std::get<MediaContent>(clip.content.value).mediaID; }

}  // namespace

std::vector<CheckProblem> gaps(const Project& project, const std::vector<TimeRange>& ranges) {
  const Time frame = project.settings.frameRate.frame_duration();
  // With a frame length of zero, the comparisons below would report empty gaps between adjoining
  // spans.
  if (frame.flicks < 1) return {};
  std::vector<TimeRange> covering;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips)
      if (clip.enabled && covers_picture(clip)) covering.push_back(TimeRange{clip.start, clip.duration});
  }
  // The walk below sets t to the end of each span, so it needs them in time order and without
  // overlap; a short span inside a longer one would pull t back and report a false gap.
  covering = merge(covering);
  const Time end = project.duration();
  std::vector<CheckProblem> out;
  for (const TimeRange& range : ranges) {
    // Each range is cut to the timeline first: -1 to 0.5 becomes 0 to 0.5, and a range wholly
    // outside is dropped.
    Time t = std::max(range.start, Time{});
    const Time m = std::min(range.start + range.duration, end);
    if (t >= m) continue;
    for (const TimeRange& c : covering) {
      const Time c_end = c.start + c.duration;
      if (!(c.start < m && c_end > t)) continue;
      if (c.start - t >= frame) out.push_back(gap_problem(t, c.start));
      // Moves on even when the hole was too short to report. With pictures at 0-2 and 4.5-16.5 on
      // a 30 s timeline, t goes 0, 2, 16.5, giving the gap 2-4.5 here and 16.5-30 after the loop.
      t = c_end;
    }
    if (m - t >= frame) out.push_back(gap_problem(t, m));
  }
  return out;
}

std::vector<CheckProblem> slivers(const Project& project, const std::vector<TimeRange>& ranges) {
  const Time frame = project.settings.frameRate.frame_duration();
  if (frame.flicks < 1) return {};
  const std::string rate = frame_rate_text(project.settings.frameRate);
  std::vector<CheckProblem> out;
  // Hidden tracks are read here too, unlike in gaps.
  for (const Track& track : project.videoTracks) add_slivers(track, ranges, frame, rate, out);
  for (const Track& track : project.audioTracks) add_slivers(track, ranges, frame, rate, out);
  return out;
}

std::set<std::string, std::less<>> screen_recording_ids(const Project& project) {
  std::set<std::string, std::less<>> ids;
  for (const MediaItem& item : project.media)
    if (item.role == MediaRole::screen) ids.insert(item.id);
  return ids;
}

std::vector<HoldCandidate> hold_candidates(const Project& project, Time t) {
  const MediaIndex media = media_index(project);
  std::vector<HoldCandidate> out;
  for (auto track = project.videoTracks.rbegin(); track != project.videoTracks.rend(); ++track) {
    if (track->hidden) continue;
    const Clip* clip = clip_under(*track, t);
    if (clip == nullptr || !clip->enabled) continue;
    const MediaItem* item = media_of(*clip, media);
    if (item == nullptr || item->kind != MediaKind::video || !item->hasVideo) continue;
    // Keyframes are looked up by time from the clip's start, hence the subtraction. The opacity
    // tested is the animated one, so a clip faded out at t is passed over.
    if (!(clip_resolved_video(*clip, t - clip->start).opacity > 0)) continue;
    out.push_back(HoldCandidate{&*track, clip});
  }
  return out;
}

std::vector<HoldCandidate> keep_screen_candidates(const std::vector<HoldCandidate>& candidates,
                                                  const std::set<std::string, std::less<>>& screen_ids, bool screen) {
  std::vector<HoldCandidate> out;
  for (const HoldCandidate& c : candidates)
    if (screen_ids.contains(media_id(*c.clip)) == screen) out.push_back(c);
  return out;
}

std::vector<TimeRange> screen_flicker_ranges(const std::vector<FrameStats>& frames, const std::vector<IndexRange>& runs,
                                             const Project& project, Time frame_duration) {
  std::vector<TimeRange> out;
  for (const IndexRange& r : runs) {
    if (r.start >= r.end || r.end > frames.size()) continue;
    const std::span<const FrameStats> run(frames.data() + r.start, r.end - r.start);
    // Each run is searched by itself, so frames on either side of a break are not compared with
    // each other.
    for (const CheckProblem& f : flickers(run, project, frame_duration))
      out.push_back(TimeRange{f.start, f.end - f.start});
  }
  return out;
}

std::vector<CheckProblem> hold_fixes(std::vector<CheckProblem> problems, const Project& project,
                                     const std::optional<std::vector<FrameStats>>& screen_frames) {
  const Time frame = project.settings.frameRate.frame_duration();
  if (frame.flicks < 1) return problems;
  const std::set<std::string, std::less<>> screen_ids = screen_recording_ids(project);
  // Without a screen render nothing pins the fix; an empty list of its flickers does (away from the screen).
  std::optional<std::vector<TimeRange>> screen_flickers;
  std::vector<Time> screen_times;
  if (screen_frames) {
    screen_flickers = screen_flicker_ranges(*screen_frames, contiguous_runs(*screen_frames, frame), project, frame);
    for (const FrameStats& s : *screen_frames) screen_times.push_back(s.time);
    // The binary search for each flicker needs these times in ascending order.
    std::sort(screen_times.begin(), screen_times.end());
  }
  for (CheckProblem& p : problems) {
    if (p.kind != CheckProblemKind::flicker) continue;
    const Time f = p.start;
    const Time g = p.end;
    std::vector<HoldCandidate> candidates = hold_candidates(project, f);
    const auto first_at_or_after_f = std::lower_bound(screen_times.begin(), screen_times.end(), f);
    // The screen render has a say only if one of its frames lies in [f, g). Otherwise it shows
    // nothing about this flicker, and the top-most candidate stands.
    if (screen_flickers && first_at_or_after_f != screen_times.end() && *first_at_or_after_f < g) {
      const bool overlap = std::any_of(screen_flickers->begin(), screen_flickers->end(),
                                       [&](const TimeRange& r) { return r.start < g && f < r.start + r.duration; });
      candidates = keep_screen_candidates(candidates, screen_ids, overlap);
    }
    if (candidates.empty()) continue;
    // Only the front candidate is tried. If it cannot hold, the flicker keeps no fix, even when a
    // lower track has a clip that could.
    const auto [track, clip] = candidates.front();
    // The clip must reach a full frame beyond each end of the flicker. For a flicker from frame
    // 150 to 151 it has to start by frame 149 and end at 152 or later.
    if (track->locked || clip->freezeFrame || clip->start > f - frame || clip->start + clip->duration < g + frame)
      continue;
    p.fix = EditCommand{HoldFrameArgs{.clipID = clip->id, .range = TimeRange{f, g - f}}};
    p.message += fmt::format(" Hold the frame before it: holdFrame on {}.", clip->id);
  }
  return problems;
}

}  // namespace corvelin::quality_check
