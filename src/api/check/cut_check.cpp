/*
 * Turns cuts between speech clips into clipped-word findings with trims. The run collects the clip
 * edges that are real cuts, groups them by media, reads sound windows around their source times
 * and derives one loudness scale per media from them. Each edge is then judged frame by frame
 * against that scale, and a clipped verdict becomes a problem whose trim is moved onto the
 * timeline's frame grid where possible. Audits work in media seconds and trims in timeline flicks,
 * with the clip's speed converting between them. Findings are sorted last, because the order of
 * the commands follows from the order of the problems.
 */
#include "api/check/cut_check.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "api/check/check_job.h"
#include "api/seams/media_jobs.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

// Stands in for frames outside a window and for missing high-band values, so reading past either
// end looks like silence.
constexpr float kSilentLevel = -120;
// Converts between frame indexes and seconds, so it has to match the spacing of the levels in
// SpeechEnergy.
constexpr double kFrameSeconds = 0.01;
// Cuts and pauses further apart than this are not worth a trim.
constexpr double kReach = 0.300000001;
// Read on each side of a cut, well beyond the reach of a trim, so the levels also show what is
// normal for this voice.
constexpr double kWindowSeconds = 2;
// 80 ms. A shorter quiet run with speech on both sides counts as a gap inside a word and is no
// target for a trim.
constexpr int kPauseFrames = 8;
constexpr int kRunFrames = 30;
constexpr int kLoudFrames = 5;

Time frame_of(const Project& project) { return project.settings.frameRate.frame_duration(); }

// The media stretch the clip plays: speed × duration on the 48 kHz grid, nothing for a freeze frame.
Time played_source_length(const Clip& clip) {
  // A freeze frame uses up no media, so its end cut has the same source time as its start.
  if (clip.freezeFrame) return Time{};
  // One 48 kHz sample is 14,700 flicks. Two seconds at speed 1.5 give 144,000 samples, which is
  // three seconds of media.
  return Time{static_cast<std::int64_t>(std::round(clip.speed * clip.duration.seconds() * 48'000)) * 14'700};
}

// The null test has to come before the reads of media. Clips that pass have media content, which
// continues_straight_on relies on when it dereferences as_media().
bool is_speech_clip(const Clip& clip, const MediaItem* media) {
  return clip.enabled && !(clip.audio && clip.audio->muted) && !clip.freezeFrame && clip.content.as_media() &&
         media != nullptr && media->hasAudio && media->role != MediaRole::music && media->role != MediaRole::sfx;
}

// Both ends count, so a cut exactly on a range's border is checked.
bool cut_in_ranges(Time t, const std::vector<TimeRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const TimeRange& r) { return r.start <= t && t <= r.end(); });
}

std::int64_t flicks_apart(Time a, Time b) { return a.flicks > b.flicks ? a.flicks - b.flicks : b.flicks - a.flicks; }

// Whether `next` continues `clip`'s media straight on: the same file at the same speed from where it left off.
bool continues_straight_on(const Clip& clip, const Clip& next, std::int64_t half_frame) {
  // Both clips must have passed is_speech_clip. Speeds are compared exactly, while the source
  // position may be off by half a timeline frame.
  return clip.content.as_media()->mediaID == next.content.as_media()->mediaID && clip.speed == next.speed &&
         flicks_apart(next.sourceStart, clip.sourceStart + played_source_length(clip)) <= half_frame;
}

// The frames of one window with their quiet and pause flags.
struct CutWindow {
  // Held by reference, so the energy and the levels must outlive the window.
  const SpeechEnergy& energy;
  const SpeechLevels& levels;
  int n = 0;
  std::vector<bool> quiet;
  std::vector<bool> pause;

  CutWindow(const SpeechEnergy& e, const SpeechLevels& l) : energy(e), levels(l), n(static_cast<int>(e.levels.size())) {
    quiet.resize(static_cast<std::size_t>(n));
    pause.resize(static_cast<std::size_t>(n));
    // Both bands must be quiet. A frame with a strong hiss but little level overall still counts
    // as speech.
    for (int i = 0; i < n; ++i) quiet[at(i)] = level(i) < levels.quiet_level && high(i) < levels.quiet_high;
    for (int i = 0; i < n;) {
      if (!quiet[at(i)]) {
        ++i;
        continue;
      }
      int j = i;
      while (j < n && quiet[at(j)]) ++j;
      // A run touching the window's border may go on outside it, so it is a pause at any length.
      // In the middle, seven quiet frames stay a gap and eight make a pause.
      if (j - i >= kPauseFrames || i == 0 || j == n) {
        for (int k = i; k < j; ++k) pause[at(k)] = true;
      }
      i = j;
    }
  }
  static std::size_t at(int i) { return static_cast<std::size_t>(i); }
  bool inside(int i) const { return i >= 0 && i < n; }
  // Accepts any index, unlike is_pause and is_quiet, which index directly and need an inside()
  // test first.
  float level(int i) const { return inside(i) ? energy.levels[at(i)] : kSilentLevel; }
  float high(int i) const {
    // The high band may hold fewer values than the whole band; the missing ones read as silent.
    return inside(i) && at(i) < energy.high_levels.size() ? energy.high_levels[at(i)] : kSilentLevel;
  }
  bool is_pause(int i) const { return pause[at(i)]; }
  bool is_quiet(int i) const { return quiet[at(i)]; }
  // The left edge of frame i. time(n) is therefore the right edge of the last frame.
  double time(int i) const { return energy.start + kFrameSeconds * i; }

  // Whether fewer than five frames of speech follow `from` stepping by `step` up to a pause (30 at most),
  // and whether none of them is loud in the whole band.
  std::pair<bool, bool> thin(int from, int step) const {
    // The bands are counted apart and the larger count decides. Two loud and six hissing frames
    // are enough speech and not high-only; none loud and six hissing are high-only.
    int loud = 0;
    int hiss = 0;
    for (int i = from, taken = 0; inside(i) && !is_pause(i) && taken < kRunFrames; i += step, ++taken) {
      loud += level(i) >= levels.loud_level;
      hiss += high(i) >= levels.loud_high;
    }
    return {std::max(loud, hiss) < kLoudFrames, loud == 0};
  }
  // The loudest of ten frames from `from` by `step`, frames outside skipped.
  float loudest(int from, int step) const {
    float top = kSilentLevel;
    bool any = false;
    for (int j = 0, i = from; j < 10; ++j, i += step) {
      if (!inside(i)) continue;
      // The first frame found replaces the silent level instead of being compared with it, so
      // levels below -120 survive.
      top = any ? std::max(top, level(i)) : level(i);
      any = true;
    }
    return top;
  }
  // Where a walk from `from` by `step` over speech stops, and that frame edge's flicks_apart from `t`.
  std::pair<int, double> walk(int from, int step, double t) const {
    // Can stop at -1 or n when no pause comes first; judge handles both as the window's edge.
    int r = from;
    while (inside(r) && !is_pause(r)) r += step;
    // A walk back meets the right edge of the pause, a walk forward its left edge. From frame 199
    // back to a pause ending with frame 189, the edge is 1.90 s, which is 0.10 s from a cut at 2.0
    // s.
    const double edge = energy.start + kFrameSeconds * (step == -1 ? r + 1 : r);
    return {r, std::abs(edge - t)};
  }
};

}  // namespace

// Taken by value because it is sorted here. Ten levels give the sorted entries 1 and 9; a single
// level gives itself twice.
std::pair<float, float> SpeechLevels::spread(std::vector<float> levels) {
  if (levels.empty()) return {kSilentLevel, kSilentLevel};
  std::sort(levels.begin(), levels.end());
  const std::size_t n = levels.size();
  return {levels[n / 10], levels[std::min(n * 9 / 10, n - 1)]};
}

// Pools the levels of every window passed in, so cuts in the same media are judged on one scale.
SpeechLevels SpeechLevels::of(std::span<const SpeechEnergy> energies) {
  std::vector<float> whole;
  std::vector<float> high;
  for (const SpeechEnergy& energy : energies) {
    whole.insert(whole.end(), energy.levels.begin(), energy.levels.end());
    for (std::size_t i = 0; i < energy.levels.size(); ++i) {
      high.push_back(i < energy.high_levels.size() ? energy.high_levels[i] : kSilentLevel);
    }
  }
  const auto [p10, p90] = spread(std::move(whole));
  const auto [h10, h90] = spread(std::move(high));
  SpeechLevels levels;
  // The floor of 10 dB above the quiet end keeps a noisy background below the threshold. With
  // percentiles -40 and -20 the result is -30, not -45.
  levels.quiet_level = std::max(p90 - 25, p10 + 10);
  levels.quiet_high = std::max(h90 - 15, h10 + 10);
  // Never below the quiet threshold, so within one band a frame can't be both quiet and loud.
  levels.loud_level = std::max(p90 - 20, levels.quiet_level);
  levels.loud_high = std::max(h90 - 10, levels.quiet_high);
  levels.high_peak = h90;
  return levels;
}

// Rules out harmless cuts first, each early return leaving `clipped` false, then measures the
// pauses on both sides and picks a target.
CutAudit CutAudit::judge(const SpeechEnergy& energy, const SpeechLevels& levels, bool at_start, double time) {
  const CutWindow f(energy, levels);
  const double x = (time - energy.start) / kFrameSeconds;
  // The tolerance snaps a cut that misses a frame border by rounding. At x = 200 both are 200; at
  // x = 200.5, a is 201 and b is 200.
  const int a = static_cast<int>(std::ceil(x - 1e-6));
  const int b = static_cast<int>(std::floor(x + 1e-6));
  // On a border these are the two frames beside the cut. Inside a frame both name that same frame,
  // so it is judged for either side.
  const int kept = at_start ? b : a - 1;
  const int removed = at_start ? a - 1 : b;
  const int inward = at_start ? 1 : -1;
  const int outward = -inward;

  CutAudit audit;
  // The inside tests must come first, since is_pause doesn't check its index. A cut at the
  // window's very edge has no frame on one side and isn't reported.
  if (!f.inside(kept) || !f.inside(removed) || f.is_pause(kept) || f.is_pause(removed)) return audit;
  const auto [removed_thin, high_only] = f.thin(removed, outward);
  const auto [kept_thin, kept_high_only] = f.thin(kept, inward);
  (void)kept_high_only;
  // Too little speech on either side to be a word, such as a click or a breath.
  if (removed_thin || kept_thin) return audit;

  float dip = 0;
  // Looks at two frames each side of a border cut: 198 to 201 for a cut at frame 200. The first
  // pass seeds the minimum.
  for (int i = a - 2; i <= b + 1; ++i) dip = i == a - 2 ? f.level(i) : std::min(dip, f.level(i));
  // Measured against the quieter side, so a loud word beside a soft one doesn't make the soft one
  // look like a dip.
  const bool in_dip = dip <= std::min(f.loudest(kept, inward), f.loudest(removed, outward)) - 12;
  if (in_dip) {
    if (at_start) return audit;
    float hiss = kSilentLevel;
    // A word may end in a hiss after its level has dropped. An end edge in a dip is still reported
    // if one of the first three removed frames is at least 8 dB above the high band's usual peak.
    for (int i = removed; i <= removed + 2; ++i) {
      if (f.inside(i)) hiss = std::max(hiss, f.high(i));
    }
    if (hiss < levels.high_peak + 8) return audit;
  }

  audit.clipped = true;
  audit.high_only = high_only;
  const auto [out_stop, out_distance] = f.walk(removed, outward, time);
  const auto [in_stop, in_distance] = f.walk(kept, inward, time);
  // The tiny excess in kReach lets a distance of 0.3 s count despite rounding. Farther away, the
  // field stays empty and the message says so.
  if (out_distance <= kReach) audit.reach = out_distance;

  // Pauses have returned already, so a quiet frame here belongs to a run too short to be one.
  if (f.is_quiet(kept) || f.is_quiet(removed)) {
    const int q = f.is_quiet(kept) ? kept : removed;
    int lo = q;
    int hi = q;
    while (f.inside(lo - 1) && f.is_quiet(lo - 1) && !f.is_pause(lo - 1)) --lo;
    while (f.inside(hi + 1) && f.is_quiet(hi + 1) && !f.is_pause(hi + 1)) ++hi;
    audit.gap = (hi - lo + 1) * kFrameSeconds;
  }

  // Distances are whole frames apart, so two that differ only by rounding count as equal, and equal ones go
  // outward.
  constexpr double same = 1e-9;
  // Outward wins when it is in reach and no farther than inward, as it restores the cut word
  // instead of dropping the rest of it.
  std::optional<std::pair<int, int>> chosen;  // stopping frame, direction
  if (out_distance <= kReach && (in_distance > kReach || out_distance <= in_distance + same)) {
    chosen = std::pair{out_stop, outward};
  } else if (in_distance <= kReach) {
    chosen = std::pair{in_stop, inward};
  }
  if (chosen) {
    const auto [k, direction] = *chosen;
    double w = 0;
    double y = 0;
    // No pause was found before the window ended, so a one-second pause is assumed beyond its
    // edge. shift still checks the target against the media's bounds.
    if (k < 0) {
      w = energy.start - 1;
      y = energy.start;
    } else if (k >= f.n) {
      w = f.time(f.n);
      y = w + 1;
    } else {
      int first = k;
      int last = k;
      while (f.inside(first - 1) && f.is_pause(first - 1)) --first;
      while (f.inside(last + 1) && f.is_pause(last + 1)) ++last;
      w = f.time(first);
      y = f.time(last + 1);
    }
    // A short pause is entered only to its middle: one of 50 ms gives 25 ms.
    const double margin = std::min((y - w) / 2, 0.04);
    // The pause is entered from the side nearest the cut. For one from 1.80 to 1.90 s reached
    // backward, the target is 1.86 s.
    audit.fix = CutFix{direction == 1 ? w + margin : y - margin, w, y};
  }
  return audit;
}

namespace cut_check {

Time source_cut(const CutCheckEdge& edge) {
  return edge.edge == ClipEdge::start ? edge.clip.sourceStart : edge.clip.sourceStart + played_source_length(edge.clip);
}

Time timeline_cut(const CutCheckEdge& edge) {
  return edge.edge == ClipEdge::start ? edge.clip.start : end_of(edge.clip);
}

// Filters and sorts each track's speech clips, then compares each with its direct neighbours.
// Where two clips meet at a real cut, both the end and the start are returned, since each can clip
// its own word.
std::vector<CutCheckEdge> edges(const Project& project, std::span<const Track* const> speech_tracks,
                                const std::vector<TimeRange>& ranges) {
  std::vector<CutCheckEdge> out;
  if (ranges.empty()) return out;
  const std::int64_t half_frame = frame_of(project).flicks / 2;
  for (const Track* track : speech_tracks) {
    std::vector<std::pair<const Clip*, const MediaItem*>> kept;
    for (const Clip& clip : track->clips) {
      const MediaContent* content = clip.content.as_media();
      const MediaItem* media = content ? project.media_item(content->mediaID) : nullptr;
      if (is_speech_clip(clip, media)) kept.emplace_back(&clip, media);
    }
    // Neighbours are found by position in this list, so it must be in timeline order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& x, const auto& y) { return x.first->start < y.first->start; });
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Clip& clip = *kept[i].first;
      // Half a frame of slack keeps clips together whose times differ by rounding. Clips filtered
      // out above never count as neighbours.
      const Clip* before =
          i > 0 && flicks_apart(end_of(*kept[i - 1].first), clip.start) <= half_frame ? kept[i - 1].first : nullptr;
      const Clip* after = i + 1 < kept.size() && flicks_apart(kept[i + 1].first->start, end_of(clip)) <= half_frame
                              ? kept[i + 1].first
                              : nullptr;
      if (!(before && continues_straight_on(*before, clip, half_frame)) && cut_in_ranges(clip.start, ranges)) {
        out.push_back(
            CutCheckEdge{*kept[i].second, clip, before ? std::optional(before->id) : std::nullopt, ClipEdge::start});
      }
      if (!(after && continues_straight_on(clip, *after, half_frame)) && cut_in_ranges(end_of(clip), ranges)) {
        out.push_back(
            CutCheckEdge{*kept[i].second, clip, after ? std::optional(after->id) : std::nullopt, ClipEdge::end});
      }
    }
  }
  return out;
}

std::optional<Time> shift(const CutCheckEdge& edge, const CutAudit& audit, const Project& project) {
  if (!audit.fix) return std::nullopt;
  const Time frame = frame_of(project);
  const Clip& clip = edge.clip;
  // Guards the divisions by speed and frame length below.
  if (frame.flicks <= 0 || !(clip.speed > 0)) return std::nullopt;
  const double speed = clip.speed;
  const double cut = source_cut(edge).seconds();
  // Media seconds become timeline seconds: at speed 2, a target 0.09 s away needs a move of 0.045
  // s.
  const double o = (audit.fix->to - cut) / speed;
  const double r = frame.seconds();
  // The whole frames on either side of the target. At 30 fps an offset of 0.09 s is 2.7 frames, so
  // 2 and 3 are tried.
  const double w = std::floor(o / r);
  const double u = std::ceil(o / r);
  const auto good = [&](double frames) {
    const double at = cut + speed * r * frames;
    return audit.fix->pause_start <= at && at <= audit.fix->pause_end;
  };
  std::optional<double> frames;
  if (good(w) && good(u)) {
    // Both land in the pause, so the nearer wins; an exact tie takes the earlier one.
    frames = std::abs(r * u - o) < std::abs(r * w - o) ? u : w;
  } else if (good(w)) {
    frames = w;
  } else if (good(u)) {
    frames = u;
  }
  // No whole frame lands in the pause, so the exact offset is rounded to a 48 kHz sample instead.
  const Time move = frames ? Time{static_cast<std::int64_t>(*frames) * frame.flicks}
                           : Time{static_cast<std::int64_t>(std::round(o * 48'000)) * 14'700};
  if (move.flicks == 0) return std::nullopt;
  const bool at_start = edge.edge == ClipEdge::start;
  // A positive move is later, which shortens a clip trimmed at its start and lengthens one trimmed
  // at its end.
  const Time duration = at_start ? clip.duration - move : clip.duration + move;
  if (duration < frame) return std::nullopt;
  // Clips that hold their edges may run past their media, so the bounds don't apply to them.
  if (!clip.holdEdges.value_or(false)) {
    const double moved = speed * static_cast<double>(move.flicks);
    if (at_start && static_cast<double>(clip.sourceStart.flicks) + moved < 0) return std::nullopt;
    // Media of unknown length isn't limited; otherwise one frame past the end is tolerated.
    if (!at_start && edge.media.duration &&
        static_cast<double>(source_cut(edge).flicks) + moved >
            static_cast<double>(edge.media.duration->flicks + frame.flicks)) {
      return std::nullopt;
    }
  }
  return move;
}

// Calls shift once and uses the result for the advice, the new time and the command, so the three
// agree.
CheckProblem problem(const CutCheckEdge& edge, const CutAudit& audit, const Project& project) {
  const bool at_start = edge.edge == ClipEdge::start;
  const std::string where = fmt::format("at the {} of {}", at_start ? "start" : "end", edge.clip.id);
  std::string heard;
  if (at_start) {
    heard = audit.reach ? fmt::format("the voice starts {:.2f} s before the cut", *audit.reach)
                        : fmt::format("the voice was already going {:.1f} s before the cut", 0.3);
  } else {
    heard = audit.reach ? fmt::format("the voice runs on {:.2f} s past the cut", *audit.reach)
                        : fmt::format("the voice runs on past the cut with no pause within {:.1f} s", 0.3);
  }
  if (audit.high_only) heard += ", heard only above 4 kHz (an \"s\" or a \"t\")";
  if (audit.gap) heard += fmt::format("; the cut is in a {:.2f} s gap inside a word, not a pause", *audit.gap);

  const std::optional<Time> move = shift(edge, audit, project);
  std::string advice;
  if (move) {
    const bool later = move->flicks > 0;
    // Moving outward brings the cut word back whole; moving inward drops what is left of it, and
    // the text says which part is lost.
    const char* tail =
        at_start ? (later ? "into the pause after it, dropping the end of the word." : "into the pause before it.")
                 : (later ? "into the pause after it." : "into the pause before it, dropping the start of the word.");
    advice = fmt::format("Trim the {} {:.3f} s {}, {}", at_start ? "start" : "end", std::abs(move->seconds()),
                         later ? "later" : "earlier", tail);
  } else {
    advice = fmt::format("No pause within {:.1f} s either side: listen with nimbrello clip and recut it by hand.", 0.3);
  }

  CheckProblem p;
  p.kind = CheckProblemKind::clippedWord;
  p.start = timeline_cut(edge);
  p.end = p.start;
  p.message = fmt::format("Clipped word {}: {}. {}", where, heard, advice);
  // The ids are in timeline order, with the neighbour first at a start edge and last at an end
  // edge.
  if (edge.neighbour && at_start) p.clipIDs.push_back(*edge.neighbour);
  p.clipIDs.push_back(edge.clip.id);
  if (edge.neighbour && !at_start) p.clipIDs.push_back(*edge.neighbour);
  // Kept even without a move; then `to` and `fix` stay empty and run adds no command.
  CheckProblemCutEdge cut{edge.clip.id, edge.edge, std::nullopt, std::nullopt};
  if (move) {
    cut.to = p.start + *move;
    cut.fix = EditCommand{TrimArgs{edge.clip.id, edge.edge, *cut.to, true, std::nullopt}};
  }
  p.cut = std::move(cut);
  return p;
}

CutCheckResult run(const Project& project, std::span<const Track* const> speech_tracks,
                   const project_folder::ProjectFolder& folder, const std::vector<TimeRange>& ranges,
                   seams::MediaJobs& jobs) {
  CutCheckResult result;
  const std::vector<CutCheckEdge> all = edges(project, speech_tracks, ranges);
  // Counted before any sound is read, so cuts in unreadable or too quiet media are included.
  result.cuts = static_cast<std::int64_t>(all.size());

  // Holds pointers into `all`, which must not change from here on. The ordered map makes the reads
  // and warnings follow the media ids.
  std::map<std::string, std::vector<const CutCheckEdge*>> groups;
  for (const CutCheckEdge& edge : all) groups[edge.media.id].push_back(&edge);

  std::vector<std::pair<const CutCheckEdge*, CheckProblem>> found;
  for (const auto& [id, group] : groups) {
    const MediaItem& media = group.front()->media;
    std::vector<double> cuts;
    for (const CutCheckEdge* edge : group) cuts.push_back(source_cut(*edge).seconds());
    // Merging compares with the last window alone, so the cuts must be ascending. Cuts at 10 and
    // 13 s share one window from 8 to 15 s.
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::pair<double, double>> windows;
    for (const double t : cuts) {
      const double from = std::max(0.0, t - kWindowSeconds);
      if (!windows.empty() && from <= windows.back().second) {
        windows.back().second = t + kWindowSeconds;
      } else {
        windows.emplace_back(from, t + kWindowSeconds);
      }
    }
    std::vector<SpeechEnergy> energies;
    bool unreadable = false;
    for (const auto& [from, to] : windows) {
      auto energy = jobs.speech_energy_read(folder.url(media), from, to);
      if (!energy) {
        // One failed window drops the whole file, as the scale needs all of them.
        unreadable = true;
        break;
      }
      energies.push_back(std::move(*energy));
    }
    if (unreadable) {
      result.warnings.push_back(fmt::format("Couldn't read the sound of {}, so its cuts weren't checked.",
                                            check::last_path_component(media.path)));
      continue;
    }
    std::vector<float> whole;
    for (const SpeechEnergy& energy : energies) whole.insert(whole.end(), energy.levels.begin(), energy.levels.end());
    // With the 90th percentile at -60 dB or lower, or no levels at all, there is no speech to
    // judge and the file is skipped without a warning.
    if (!(SpeechLevels::spread(std::move(whole)).second > -60)) continue;
    const SpeechLevels levels = SpeechLevels::of(energies);
    for (const CutCheckEdge* edge : group) {
      const double t = source_cut(*edge).seconds();
      // Matched against the levels actually returned, which may cover less than was asked for; a
      // cut outside them is skipped.
      const auto window = std::find_if(energies.begin(), energies.end(), [&](const SpeechEnergy& e) {
        return e.start <= t && t <= e.start + kFrameSeconds * static_cast<double>(e.levels.size());
      });
      if (window == energies.end()) continue;
      const CutAudit audit = CutAudit::judge(*window, levels, edge->edge == ClipEdge::start, t);
      if (audit.clipped) found.emplace_back(edge, problem(*edge, audit, project));
    }
  }

  std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    const Time a = timeline_cut(*x.first);
    const Time b = timeline_cut(*y.first);
    if (a != b) return a < b;
    return x.first->edge == ClipEdge::end && y.first->edge == ClipEdge::start;
  });
  for (auto& [edge, p] : found) result.problems.push_back(std::move(p));
  // Latest first, because each trim names a timeline time that a ripple earlier on the timeline
  // would shift.
  for (auto it = result.problems.rbegin(); it != result.problems.rend(); ++it) {
    if (it->cut && it->cut->fix) result.commands.push_back(*it->cut->fix);
  }
  return result;
}

}  // namespace cut_check
}  // namespace corvelin
