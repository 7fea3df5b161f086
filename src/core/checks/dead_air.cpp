/*
 * Subtracts everything heard or otherwise accounted for from the ranges asked about, then keeps
 * the parts of the remainder over which the rendered frames stand still. dead_air drives this:
 * sounds, cards and the timeline's gaps supply time ranges, merge joins them, and uncovered
 * returns what they leave free. That order matters, because uncovered walks forward once and needs
 * its ranges sorted and disjoint. Each quiet piece then picks its frames through slice, and a
 * still stretch among them that is long enough becomes one problem quoting nearby words.
 */
#include "core/checks/dead_air.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "core/checks/coverage.h"
#include "core/checks/frame_checks.h"
#include "core/checks/frame_runs.h"
#include "core/checks/timeline_checks.h"
#include "core/checks/timeline_lookup.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::quality_check {
namespace {

// A range that lasts no time hears nothing; kept, it would split a quiet stretch in two.
void add_heard(std::vector<TimeRange>& heard, Time start, Time end) {
  if (start < end) heard.push_back(TimeRange{start, end - start});
}

// A clip with no audio properties counts as unmuted, and one whose media cannot be found counts as
// silent.
bool sounding(const Clip& clip, const MediaIndex& media) {
  if (!clip.enabled || clip.freezeFrame || (clip.audio && clip.audio->muted)) return false;
  const MediaItem* item = media_of(clip, media);
  return item != nullptr && item->hasAudio;
}

std::string quoted_words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return "\"" + out + "\"";
}

}  // namespace

std::vector<Keyframe> swell_keyframes(const std::vector<Keyframe>& keyframes) {
  std::vector<Keyframe> sorted = keyframes;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  return sorted;
}

std::vector<TimeRange> swells(const Clip& clip) {
  const Time start = clip.start;
  const Time end = clip.start + clip.duration;
  const Time second{Time::per_second};
  // With a fade-in of 2 s the opening lasts 2 s; with 0.3 s, or no audio properties, it lasts 1 s.
  // The first range added is then cut to the clip's length.
  const Time opening = clip.audio ? std::max(clip.audio->fadeIn, second) : second;
  std::vector<TimeRange> out;
  add_heard(out, start, start + std::min(opening, clip.duration));
  const auto found = clip.keyframes.find("audio.gainDB");
  if (found == clip.keyframes.end()) return out;
  const std::vector<Keyframe> keys = swell_keyframes(found->second);
  std::size_t i = 1;
  while (i < keys.size()) {
    const double* before = keys[i - 1].value.as_number();
    const double* now = keys[i].value.as_number();
    // The comparison is negated so that a NaN counts as no rise. Exactly 1 dB is no rise either.
    if (before == nullptr || now == nullptr || !(*now > *before + 1.0)) {
      ++i;
      continue;
    }
    // The rise is measured against the level before it, not from key to key. With 0, 5, 1.5 and 0
    // dB at 4, 5, 6 and 7 s, 1.5 is still more than 0 + 1, so the swell runs from 4 to 7 s.
    std::size_t j = i;
    while (j < keys.size()) {
      const double* v = keys[j].value.as_number();
      if (v == nullptr || !(*v > *before + 1.0)) break;
      ++j;
    }
    const Time rise_end = j < keys.size() ? std::min(end, start + keys[j].time) : end;
    // Keyframe times count from the clip's start. A rise beginning at or after the clip's end
    // comes out empty or reversed here, and add_heard drops it.
    add_heard(out, std::max(start, start + keys[i - 1].time), rise_end);
    // The key that ended the rise becomes the level the next one is measured from.
    i = j + 1;
  }
  return out;
}

std::vector<TimeRange> sounds(const Project& project, const QualityCheckSpeech& speech) {
  std::vector<TimeRange> heard;
  for (const QualityCheckSpeechWord& w : speech.words) add_heard(heard, w.start, w.end);
  // A muted solo track is left out, so it cannot silence the tracks beside it.
  const bool any_solo = std::any_of(project.audioTracks.begin(), project.audioTracks.end(),
                                    [](const Track& t) { return t.solo && !t.muted; });
  const MediaIndex media = media_index(project);
  for (const Track& track : project.audioTracks) {
    if (track.muted || (any_solo && !track.solo)) continue;
    for (const Clip& clip : track.clips) {
      if (!sounding(clip, media)) continue;
      // media_of cannot return null here, since sounding has just ruled that out.
      if (media_of(clip, media)->role == MediaRole::music) {
        const std::vector<TimeRange> swelling = swells(clip);
        heard.insert(heard.end(), swelling.begin(), swelling.end());
      } else if (!speech.speech_clips.contains(clip.id)) {
        add_heard(heard, clip.start, clip.start + clip.duration);
      }
    }
  }
  // The ranges may still overlap and are not sorted; the caller merges them.
  return heard;
}

std::vector<TimeRange> cards(const Project& project) {
  std::vector<TimeRange> out;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      const auto* graphic = std::get_if<GraphicContent>(&clip.content.value);
      if (clip.enabled && graphic != nullptr && graphic->template_name == section_card::template_name)
        out.push_back(TimeRange{clip.start, clip.duration});
    }
  }
  return out;
}

std::vector<TimeRange> uncovered(Time start, Time duration, const std::vector<TimeRange>& covered) {
  Time t = start;
  const Time m = start + duration;
  std::vector<TimeRange> out;
  for (const TimeRange& c : covered) {
    const Time c_end = c.start + c.duration;
    if (!(c.start < m && c_end > t)) continue;
    if (t < c.start) out.push_back(TimeRange{t, c.start - t});
    // Jumping straight to c_end is right only for disjoint ranges: one nested in its predecessor
    // would pull t back over covered time. For 0-10 s with -1 to 1, 3-4 and 9-12 s covered, t goes
    // 1, 4, 12, which gives 1-3 and 4-9 and no tail.
    t = c_end;
  }
  if (t < m) out.push_back(TimeRange{t, m - t});
  return out;
}

std::vector<FrameStats> slice(const std::vector<FrameStats>& frames, Time start, Time duration) {
  // The binary search relies on the frames being in time order.
  auto it = std::partition_point(frames.begin(), frames.end(), [&](const FrameStats& f) { return f.time < start; });
  std::vector<FrameStats> out;
  for (; it != frames.end() && it->time < start + duration; ++it) out.push_back(*it);
  return out;
}

std::vector<std::string> words_before(const std::vector<QualityCheckSpeechWord>& words, const TimeRange& range) {
  std::vector<std::string> out;
  for (const QualityCheckSpeechWord& w : words)
    if (w.end <= range.start) out.push_back(w.text);
  return out;
}

std::vector<std::string> words_after(const std::vector<QualityCheckSpeechWord>& words, const TimeRange& range) {
  std::vector<std::string> out;
  for (const QualityCheckSpeechWord& w : words)
    if (w.start >= range.start + range.duration && out.size() < 4) out.push_back(w.text);
  return out;
}

std::vector<CheckProblem> dead_air(const Project& project, const std::vector<TimeRange>& ranges,
                                   const std::vector<FrameStats>& frames, const QualityCheckSpeech& speech) {
  const Time frame = project.settings.frameRate.frame_duration();
  if (frame.flicks < 1 || frames.empty()) return {};
  const Time end = project.duration();
  std::vector<TimeRange> heard = sounds(project, speech);
  for (const TimeRange& card : cards(project)) heard.push_back(card);
  for (const CheckProblem& gap : gaps(project, ranges)) heard.push_back(TimeRange{gap.start, gap.end - gap.start});
  heard = merge(heard);

  std::vector<TimeRange> quiet;
  // Overlapping requests are merged first, so that one pause is not reported twice.
  for (const TimeRange& range : merge(ranges)) {
    const Time from = std::max(range.start, Time{});
    const Time to = std::min(range.start + range.duration, end);
    if (from >= to) continue;
    for (const TimeRange& piece : uncovered(from, to - from, heard))
      if (piece.duration >= kDeadAirThreshold) quiet.push_back(piece);
  }
  if (quiet.empty()) return {};

  const MediaIndex media = media_index(project);
  std::vector<CheckProblem> out;
  for (const TimeRange& piece : quiet) {
    const Time q = piece.start;
    const Time r = piece.start + piece.duration;
    // The frame already showing at q was rendered up to a frame earlier.
    const Time first = q - frame + Time{1};
    // For a pause starting at 60.5 frame lengths, first lies just past 59.5, so frame 60 is taken
    // and frame 59 is not.
    const std::vector<FrameStats> shown = slice(frames, first, r - first);
    for (const IndexRange& run_range : contiguous_runs(shown, frame)) {
      const std::span<const FrameStats> run(shown.data() + run_range.start, run_range.end - run_range.start);
      for (const IndexRange& still : still_runs(run, project, media)) {
        if (still.start >= still.end) continue;
        // The first frame may begin before the pause and the last may outlast it, so both ends are
        // clamped to the quiet piece.
        const Time s = std::max(run[still.start].time, q);
        const Time e = std::min(run[still.end - 1].time + frame, r);
        // The length is tested again because a change of picture can split a long enough silence
        // into stretches that are too short.
        if (e - s < kDeadAirThreshold) continue;
        CheckProblem p;
        p.kind = CheckProblemKind::deadAir;
        p.start = s;
        p.end = e;
        p.clipIDs = pictures(project, s);
        p.message = fmt::format("Dead air: {} with nothing said, no sound effect or music swell, and a still picture",
                                duration_text(e - s));
        const TimeRange found{s, e - s};
        const std::vector<std::string> before = words_before(speech.words, found);
        const std::vector<std::string> after = words_after(speech.words, found);
        if (!before.empty()) {
          // Taking the smaller of 4 and the word count keeps the iterator from stepping before
          // begin().
          const std::vector<std::string> last(before.end() - std::min<std::ptrdiff_t>(4, std::ssize(before)),
                                              before.end());
          p.message += " (after " + quoted_words(last) + ")";
        } else if (!after.empty()) {
          p.message += " (before " + quoted_words(after) + ")";
        }
        p.message += ". Cut it, or keep it if the pause earns it.";
        out.push_back(std::move(p));
      }
    }
  }
  return out;
}

}  // namespace corvelin::quality_check
