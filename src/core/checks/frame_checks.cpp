/*
 * Looks through rendered frames for pictures that seem broken: black, flat green, passing white
 * patches and flicker. frame_problems splits the frames into contiguous runs, so that neighbours
 * in a run are neighbours in time, and hands each run to the four checks. Three of them flag
 * frames one by one and turn each flagged run into a problem, while flickers compares frames with
 * those around them; all build their result through problem_over. fade_windows supplies times when
 * black is expected, and pictures names the clips showing when a problem starts.
 */
#include "core/checks/frame_checks.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "core/checks/frame_runs.h"
#include "core/checks/timeline_lookup.h"
#include "core/numeric/saturating.h"
#include "core/review/review_readouts.h"
#include "core/review/review_records.h"

namespace corvelin::quality_check {
namespace {

std::string_view plural(std::size_t n) { return n == 1 ? "" : "s"; }

// The ranges are half-open, so a frame exactly at a range's end is not excused.
bool excuses(const std::vector<TimeRange>& ranges, Time t) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const TimeRange& r) { return r.start <= t && t < r.end(); });
}

// A problem over frames [first, last] of a run.
CheckProblem problem_over(CheckProblemKind kind, std::span<const FrameStats> run, IndexRange frames,
                          const Project& project, Time frame_duration, std::string message) {
  // The index range excludes its end and must not be empty. For {3, 5} the problem covers two
  // frames and ends one frame length after frame 4 starts. The clips named are those showing at
  // its first frame only.
  CheckProblem p;
  p.kind = kind;
  p.start = run[frames.start].time;
  p.end = run[frames.end - 1].time + frame_duration;
  p.frames = frames.end - frames.start;
  p.message = std::move(message);
  p.clipIDs = pictures(project, p.start);
  return p;
}

// The floor of 1 keeps a small share from being reported as 0%.
int percent(double share) { return std::max(1, round_half_away<int>(100 * share)); }

// How far apart two frames' tiles are, as a share of full scale; none when their grids differ.
std::optional<double> difference(const FrameStats& x, const FrameStats& y) {
  if (x.luma.size() != y.luma.size()) return std::nullopt;
  std::uint64_t sum = 0;
  // The levels are subtracted as signed integers, so a darker second frame gives a negative value
  // for abs instead of wrapping round.
  for (std::size_t i = 0; i < x.luma.size(); ++i) sum += static_cast<std::uint64_t>(std::abs(x.luma[i] - y.luma[i]));
  return static_cast<double>(sum) / (static_cast<double>(x.luma.size()) * 255.0);
}

// Uniform levels of 100 and 107 are 7/255, about 0.027, apart and match; 100 and 108, about 0.031,
// do not. Two empty grids divide zero by zero, so they are ruled out explicitly.
bool match(const FrameStats& x, const FrameStats& y) {
  const auto d = difference(x, y);
  return d && !x.luma.empty() && *d < 0.03;
}

// Not the opposite of match: a difference between 0.03 and 0.1 is neither, so gradual change does
// not count as flicker. Levels of 100 and 140 are about 0.157 apart and differ. Frames with
// different grid sizes always differ.
bool differ(const FrameStats& x, const FrameStats& y) {
  const auto d = difference(x, y);
  return !d || *d > 0.1;
}

}  // namespace

std::vector<CheckProblem> frame_problems(const std::vector<FrameStats>& frames, const Project& project,
                                         const std::vector<TimeRange>& excused) {
  const Time frame_duration = project.settings.frameRate.frame_duration();
  // An unvalidated project may have no frame length; nothing can be measured in frames then.
  if (frames.empty() || frame_duration.flicks < 1) return {};
  // Only black takes these windows; green, white and flicker are still reported during a fade.
  std::vector<TimeRange> all_excused = excused;
  for (const TimeRange& window : fade_windows(project)) all_excused.push_back(window);

  std::vector<CheckProblem> result;
  for (const IndexRange& r : contiguous_runs(frames, frame_duration)) {
    const std::span<const FrameStats> run = std::span(frames).subspan(r.start, r.end - r.start);
    std::vector<CheckProblem> list = black(run, project, frame_duration, all_excused);
    // These two share a signature, so they can be called through one pointer; black stands apart
    // because it also takes the excused ranges.
    for (auto* check : {&unkeyed, &white_blocks}) {
      std::vector<CheckProblem> found = check(run, project, frame_duration);
      list.insert(list.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    std::vector<CheckProblem> flicker = flickers(run, project, frame_duration);
    // A single black frame between two matching bright ones is both black and a flicker, and only
    // the more specific report is kept. Start and end must both be equal, so a flicker that merely
    // overlaps another problem stays.
    std::erase_if(flicker, [&](const CheckProblem& f) {
      return std::any_of(list.begin(), list.end(),
                         [&](const CheckProblem& p) { return p.start == f.start && p.end == f.end; });
    });
    result.insert(result.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    result.insert(result.end(), std::make_move_iterator(flicker.begin()), std::make_move_iterator(flicker.end()));
  }
  // Problems were gathered run by run and check by check, so they need sorting before they are
  // returned.
  return sorted_by_start_and_kind(std::move(result));
}

std::vector<CheckProblem> black(std::span<const FrameStats> run, const Project& project, Time frame_duration,
                                const std::vector<TimeRange>& excused) {
  // Both limits must hold, so a dark frame with one bright spot is not black. An excused frame
  // counts as not dark, which splits a black stretch around it.
  std::vector<bool> dark(run.size());
  for (std::size_t i = 0; i < run.size(); ++i)
    dark[i] = run[i].mean_luma < 0.02 && run[i].peak_luma < 0.05 && !excuses(excused, run[i].time);
  std::vector<CheckProblem> out;
  for (const IndexRange& r : runs_of(dark)) {
    const std::size_t n = r.end - r.start;
    out.push_back(
        problem_over(CheckProblemKind::black, run, r, project, frame_duration,
                     fmt::format("Black: {} frame{} render black with something on the timeline.", n, plural(n))));
  }
  return out;
}

std::vector<CheckProblem> unkeyed(std::span<const FrameStats> run, const Project& project, Time frame_duration) {
  std::vector<bool> flagged(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) flagged[i] = run[i].green_share >= 0.01;
  std::vector<CheckProblem> out;
  for (const IndexRange& r : runs_of(flagged)) {
    // The message gives the worst frame of the run, not the average.
    double highest = 0;
    for (std::size_t i = r.start; i < r.end; ++i) highest = std::max(highest, run[i].green_share);
    out.push_back(
        problem_over(CheckProblemKind::unkeyed, run, r, project, frame_duration,
                     fmt::format("Green screen: flat green covers {} of the frame (a key that didn't happen?).",
                                 fmt::format("{}%", percent(highest)))));
  }
  return out;
}

std::vector<CheckProblem> white_blocks(std::span<const FrameStats> run, const Project& project, Time frame_duration) {
  std::vector<bool> flagged(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) flagged[i] = run[i].white_share >= 0.05;
  std::vector<CheckProblem> out;
  for (const IndexRange& r : runs_of(flagged)) {
    // Only a patch that comes and goes within the run, in at most 45 frames, against frames clearly without it.
    if (r.start == 0 || r.end >= run.size() || r.end - r.start >= 46) continue;
    // The lowest share sets the bar for the neighbours below, while the highest goes into the
    // message.
    double lowest = run[r.start].white_share, highest = lowest;
    for (std::size_t i = r.start; i < r.end; ++i) {
      lowest = std::min(lowest, run[i].white_share);
      highest = std::max(highest, run[i].white_share);
    }
    // Reading either side is in range because runs touching the first or last frame were skipped.
    // With a lowest share of 0.09 both neighbours must be under 0.03, so one at 0.04 rejects the
    // patch although it was not flagged itself.
    if (!(run[r.start - 1].white_share < lowest / 3 && run[r.end].white_share < lowest / 3)) continue;
    const std::size_t n = r.end - r.start;
    out.push_back(problem_over(
        CheckProblemKind::whiteBlock, run, r, project, frame_duration,
        fmt::format("White block: a flat white patch over {} of the frame comes and goes in {} frame{} (a key or "
                    "matte that failed?).",
                    fmt::format("{}%", percent(highest)), n, plural(n))));
  }
  return out;
}

std::vector<CheckProblem> flickers(std::span<const FrameStats> run, const Project& project, Time frame_duration) {
  std::vector<CheckProblem> out;
  const std::size_t count = run.size();
  // This also keeps count - 1 from wrapping round when the run is empty.
  if (count < 3) return out;
  for (std::size_t i = 1; i < count - 1;) {
    const FrameStats& a = run[i - 1];
    std::size_t c = 0;
    // Lengths of one, two and three frames are tried in that order, so the shortest excursion
    // wins. Only its first and last frames are compared with the frames outside; the middle one of
    // three is not examined.
    if (match(a, run[i + 1]) && differ(run[i], a) && differ(run[i], run[i + 1])) {
      c = 1;
    } else if (i + 2 < count && match(a, run[i + 2]) && differ(run[i], a) && differ(run[i + 1], run[i + 2])) {
      c = 2;
    } else if (i + 3 < count && match(a, run[i + 3]) && differ(run[i], a) && differ(run[i + 2], run[i + 3])) {
      c = 3;
    }
    if (c == 0) {
      ++i;
      continue;
    }
    out.push_back(problem_over(
        CheckProblemKind::flicker, run, IndexRange{i, i + c}, project, frame_duration,
        fmt::format("Flicker: {} frame{} unlike the frames either side, which match each other.", c, plural(c))));
    // The matching frame after the flicker becomes the `a` of the next step. In A B A B A the
    // first hit is at index 1, i moves to 3, and the second B is reported as well.
    i += c + 1;
  }
  return out;
}

std::vector<TimeRange> fade_windows(const Project& project) {
  std::vector<TimeRange> windows;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    ClipsAndTransitions index;
    for (const Clip& clip : track.clips) index.clips.emplace(clip.id, &clip);  // the first of a repeated id wins
    for (const Transition& transition : track.transitions) {
      if (transition.type != TransitionType::fadeToBlack && transition.type != TransitionType::fadeFromBlack) continue;
      // A transition for which no span can be worked out excuses nothing.
      if (const auto span = transition_span(transition, index))
        windows.push_back(TimeRange{span->start, span->end - span->start});
    }
  }
  return windows;
}

std::vector<std::string> pictures(const Project& project, Time t) {
  std::vector<std::string> ids;
  // Tracks are walked from last to first, and the ids come out in that order. If no enabled
  // picture is showing at t, the list is empty.
  for (auto track = project.videoTracks.rbegin(); track != project.videoTracks.rend(); ++track) {
    if (track->hidden) continue;
    const Clip* clip = clip_under(*track, t);
    if (clip != nullptr && clip->enabled && clip->content.kind() != ClipContent::Kind::adjustment)
      ids.push_back(clip->id);
  }
  return ids;
}

}  // namespace corvelin::quality_check
