/*
 * Turns a span of selected words into the timeline ranges to remove, and finds the locked track
 * that would block the removal. The span is split into runs of words that follow one another in
 * one transcript, and each run becomes a media range from its first word to the word after it.
 * That range is cut out of the clips playing the run and of the neighbours that continue them
 * without a seam, and the pieces are merged at the end. Word indexes are looked up in the
 * transcripts passed in, so these must match the words.
 */
#include "app/transcript/word_cuts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "api/codecs/time_text.h"
#include "api/ops/transcript/transcript_tools.h"
#include "core/model/project.h"

namespace corvelin::app::transcript {
namespace {

// Serves as the end of a range when no word follows; cut_through clamps it to the media the clip
// really plays.
constexpr Time kEndOfMedia{86'400 * Time::per_second};
constexpr Time kShortLeftover{105'840'000};  // 0.15 s
constexpr double kWiden = 0.000001;

// One frame in flicks, (den × flicks per second + num / 2) / num; none for a rate that is not positive.
std::optional<Time> frame_length(const FrameRate& rate) {
  if (!rate.positive()) return std::nullopt;
  // The product is formed in 128 bits because it can exceed 64, and half the numerator is added to
  // round to nearest: 30/1 gives (705,600,000 + 15) / 30 = 23,520,000.
  const __int128 length =
      (static_cast<__int128>(rate.denominator) * Time::per_second + rate.numerator / 2) / rate.numerator;
  if (length > INT64_MAX) return Time{INT64_MAX};
  return Time{static_cast<std::int64_t>(length)};
}

// Whether Q, the clip after P on the track, carries on P's playback without a seam.
bool joins(const Clip& p, const Clip& q, const Clip& added) {
  // Only the clip being reached is tested, as the other one is already in the chain. A disabled,
  // frozen or muted neighbour ends the chain.
  if (!added.enabled || added.freezeFrame || (added.audio && added.audio->muted)) return false;
  const MediaContent* pm = p.content.as_media();
  const MediaContent* qm = q.content.as_media();
  if (pm == nullptr || qm == nullptr || pm->mediaID != qm->mediaID) return false;
  if (p.speed != q.speed) return false;
  if (end_of(p) != q.start) return false;
  // The match is exact: a clip that plays media from 0 to 2.6 s joins only a clip whose source
  // starts at 2.6 s.
  return p.sourceStart + transcript_tools::source_span(p) == q.sourceStart;
}

struct Found {
  const Track* track = nullptr;
  std::size_t index = 0;
};

std::optional<Found> find_speech_clip(const std::vector<const Track*>& tracks, std::string_view id) {
  for (const Track* track : tracks)
    for (std::size_t i = 0; i < track->clips.size(); ++i)
      if (track->clips[i].id == id) return Found{track, i};
  return std::nullopt;
}

struct Run {
  std::size_t first = 0;
  std::size_t last = 0;
};

// Gathers ranges over many calls; they may overlap until the caller merges them. It holds
// references to the words and the frame rate, so both must outlive it.
class Cutter {
 public:
  Cutter(const Words& words, WordSpan span, Time frame, const FrameRate& rate)
      : words_(words), span_(span), frame_(frame), rate_(rate) {}

  // Cuts the media range [from, to) out of clip C where C plays it.
  void cut_through(const Clip& c, Time from, Time to) {
    // The negated test also turns away a speed that is NaN, which a plain comparison with zero
    // would let through.
    if (c.freezeFrame || !(c.speed > 0)) return;
    const Time source_end = c.sourceStart + transcript_tools::source_span(c);
    const Time part_start = std::max(from, c.sourceStart);
    const Time part_end = std::min(to, source_end);
    if (part_start >= part_end) return;
    const Time clip_end = end_of(c);
    const Time lead_in = transcript_tools::timeline_length(part_start - c.sourceStart, c.speed);
    const Time raw_start = c.start + lead_in;
    const Time raw_end =
        std::min(clip_end, c.start + transcript_tools::timeline_length(part_end - c.sourceStart, c.speed));

    // Words of C outside the selection that a swallowed leftover would take with it.
    bool kept_before = false;
    bool kept_after = false;
    // The start times are doubles, so the window is widened by a microsecond on both sides to keep
    // rounding from losing a word at a clip edge.
    const auto lo = std::lower_bound(words_.starts.begin(), words_.starts.end(), c.start.seconds() - kWiden);
    const auto hi = std::lower_bound(lo, words_.starts.end(), clip_end.seconds() + kWiden);
    for (auto it = lo; it != hi; ++it) {
      const std::size_t p = static_cast<std::size_t>(it - words_.starts.begin());
      if (p >= span_.first && p <= span_.last) continue;
      const Word& word = words_.words[p];
      // Clips on other speech tracks can play at the same time, and their words do not depend on
      // this clip's leftovers.
      if (text_of(word.clip) != c.id) continue;
      kept_before = kept_before || word.start < raw_start;
      kept_after = kept_after || word.end > raw_end;
    }

    const Time tail = clip_end - raw_end;
    // A lead-in of one frame or less is always swallowed, so flooring the start cannot carry it
    // before the clip. At 30 fps a lead-in of 0.1 s is three frames: it goes with the cut unless a
    // kept word starts in it.
    const Time start = lead_in > frame_ && (lead_in >= kShortLeftover || kept_before)
                           ? time_text::floor_to_frame(raw_start, rate_)
                           : c.start;
    const Time end =
        tail > frame_ && (tail >= kShortLeftover || kept_after) ? time_text::floor_to_frame(raw_end, rate_) : clip_end;
    // Both edges can floor to the same frame, which leaves nothing to cut.
    if (start < end) ranges.push_back(TimeRange{start, end - start});
  }

  std::vector<TimeRange> ranges;

 private:
  const Words& words_;
  WordSpan span_;
  Time frame_;
  const FrameRate& rate_;
};

}  // namespace

std::vector<TimeRange> word_cuts(const Project& project, const Words& words, const Transcripts& transcripts,
                                 WordSpan span) {
  if (span.last >= words.words.size() || span.first > span.last || transcripts.empty()) return {};
  const std::optional<Time> frame = frame_length(project.settings.frameRate);
  if (!frame) return {};
  const std::vector<const Track*> tracks = transcript_tools::speech_tracks(project);

  // Runs: consecutive words of one media whose transcript positions rise by one.
  std::vector<Run> runs;
  for (std::size_t p = span.first; p <= span.last; ++p) {
    if (!runs.empty()) {
      const Word& previous = words.words[p - 1];
      const Word& word = words.words[p];
      // An index of UINT32_MAX would wrap to 0 when one is added and falsely join a first word to
      // the run.
      if (text_of(previous.media) == text_of(word.media) && previous.index != UINT32_MAX &&
          word.index == previous.index + 1) {
        runs.back().last = p;
        continue;
      }
    }
    runs.push_back(Run{p, p});
  }

  Cutter cutter(words, span, *frame, project.settings.frameRate);
  for (const Run& run : runs) {
    const Word& first = words.words[run.first];
    const Word& last = words.words[run.last];
    const auto found = transcripts.find(text_of(first.media));
    if (found == transcripts.end() || !found->second) continue;
    const std::vector<TranscriptWord>& said = found->second->words;
    Time from{0};
    // A run from the transcript's first word also takes whatever the recording holds before it,
    // hence the start at 0.
    if (first.index != 0) {
      if (first.index >= said.size()) continue;  // the transcript no longer holds the word
      from = said[first.index].start;
    }
    const std::size_t next = static_cast<std::size_t>(last.index) + 1;
    Time to = next < said.size() ? said[next].start : kEndOfMedia;
    // If the next word starts before the run does, the range becomes empty and cut_through ignores
    // it.
    to = std::max(to, from);

    // Kept per run, since runs with different media ranges may each need to cut the same clip.
    std::unordered_set<std::string_view> handled;
    const std::string* previous_clip = nullptr;
    for (std::size_t p = run.first; p <= run.last; ++p) {
      const std::string& clip_id = text_of(words.words[p].clip);
      if (previous_clip != nullptr && *previous_clip == clip_id) continue;
      previous_clip = &clip_id;
      const std::optional<Found> at = find_speech_clip(tracks, clip_id);
      // Every clip of a chain joins its neighbours both ways, so a handled clip's chain was handled whole.
      if (!at || handled.contains(clip_id)) continue;
      const std::vector<Clip>& clips = at->track->clips;
      // Walks back as well as forward: a range from 0 can begin in an earlier clip, and the pause
      // after the last word can run into a later one.
      std::size_t begin = at->index;
      while (begin > 0 && joins(clips[begin - 1], clips[begin], clips[begin - 1])) --begin;
      std::size_t end = at->index;
      while (end + 1 < clips.size() && joins(clips[end], clips[end + 1], clips[end + 1])) ++end;
      for (std::size_t i = begin; i <= end; ++i) {
        const Clip& c = clips[i];
        if (!handled.insert(c.id).second) continue;
        cutter.cut_through(c, from, to);
      }
    }
  }
  return TimeRange::union_of(cutter.ranges);
}

const Track* locked_in_the_way(const Project& project, const std::vector<TimeRange>& ranges) {
  if (ranges.empty()) return nullptr;
  // The ranges may come in any order, so the earliest start is searched for.
  Time earliest = ranges.front().start;
  for (const TimeRange& range : ranges) earliest = std::min(earliest, range.start);
  for (const Track* track : project.video_audio_and_look_tracks()) {
    // A track that does not ripple stays where it is, so its lock does not matter.
    if (!track->locked || track->rippleMode == RippleMode::off) continue;
    for (const Clip& clip : track->clips)
      if (end_of(clip) > earliest) return track;
  }
  return nullptr;
}

}  // namespace corvelin::app::transcript
