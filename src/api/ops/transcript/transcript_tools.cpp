/*
 * Turns transcript words, timed in their media's own time, into words heard on the timeline.
 * speech_map_transcripts picks the speech tracks, groups a track's clips by media, fetches a
 * transcript for the group and sends both through placements and then words; words_on takes the
 * same route for a single clip. placements cuts the words to the media each clip plays
 * (source_span), settles which clips get a word, and maps the pieces back with timeline_time.
 * voice_breaks works apart from transcripts and looks at clip edges alone.
 */
#include "api/ops/transcript/transcript_tools.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "api/seams/analysis_source.h"
#include "core/editing/audio_levels.h"
#include "core/editing/clip_timing.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin::transcript_tools {
namespace {

constexpr std::int64_t kSample = Time::per_sample_48k;

// n / kSample rounded halves away from zero, then back to flicks, saturating: exact where a double is not.
Time on_sample_grid(std::int64_t n) {
  // Division truncates toward zero and the remainder keeps n's sign, so the correction has to step
  // in n's direction: 2.5 samples gives q = 2 with half a sample left and becomes 3, while -2.5
  // becomes -3.
  std::int64_t q = n / kSample;
  const std::int64_t r = n % kSample;
  if (2 * (r < 0 ? -r : r) >= kSample) q += n < 0 ? -1 : 1;
  return Time{saturating_mul(q, kSample)};
}

// A clip with no audio settings counts as unmuted.
bool sound_muted(const Clip& clip) { return clip.audio && clip.audio->muted; }

// A word's length for placing: a word of zero or negative length counts as one flick.
Time word_end(const TranscriptWord& word) { return std::max(word.end, word.start + Time{1}); }

// a < 2 * b without overflow.
bool less_than_twice(Time a, Time b) { return static_cast<__int128>(a.flicks) < 2 * static_cast<__int128>(b.flicks); }

// The piece of one word that one clip plays. placements makes a share only when lo < hi, so its
// length is above zero.
struct Share {
  std::size_t word;
  // Index into the clips sorted by timeline start, so a lower rank is the earlier clip.
  std::size_t rank;
  Time lo;  // media time
  Time hi;
};

// The length the shares cover together (overlapping shares of a repeated stretch count once).
Time covered_length(std::span<const Share> shares) {
  // Sorted in a copy, because the caller still needs the shares in rank order. There must be at
  // least one share, as front() is read unchecked. Shares 1-1.6 and 1.4-2 cover 1 second, not 1.2.
  std::vector<std::pair<Time, Time>> ranges;
  ranges.reserve(shares.size());
  for (const Share& s : shares) ranges.emplace_back(s.lo, s.hi);
  std::sort(ranges.begin(), ranges.end());
  Time covered;
  Time run_start = ranges.front().first;
  Time run_end = ranges.front().second;
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= run_end) {
      // The later range may lie inside the run (1-3, then 1.5-2), so the end must not move back.
      run_end = std::max(run_end, ranges[i].second);
      continue;
    }
    covered += run_end - run_start;
    run_start = ranges[i].first;
    run_end = ranges[i].second;
  }
  return covered + (run_end - run_start);
}

// Speed is not looked at: a clip at speed 0 is still a speech clip and its range is still listed,
// though placements puts no words through it. A clip whose media is not in the project is not one.
bool is_speech_clip(const Clip& clip, const std::unordered_map<std::string_view, const MediaItem*>& media) {
  const MediaContent* content = clip.content.as_media();
  return clip.enabled && !sound_muted(clip) && !clip.freezeFrame && content && media.contains(content->mediaID);
}

}  // namespace

Time source_span(const Clip& clip) {
  if (clip.freezeFrame) return Time{};
  // At normal speed the flicks stay integers, and timeline_length takes the same route back, so
  // long times lose nothing to floating point.
  if (clip.speed == 1) return on_sample_grid(clip.duration.flicks);
  return editing::source_span(clip);
}

Time timeline_length(Time media_length, double speed) {
  if (speed == 1) return on_sample_grid(media_length.flicks);
  return Time::from_seconds(media_length.seconds() / speed);
}

Time timeline_time(const Clip& clip, Time media_time) {
  // There is no clamping here: a media time before sourceStart lands before the clip. With start
  // 10 and sourceStart 1 at speed 1, media time 2 is heard at 11.
  return clip.start + timeline_length(media_time - clip.sourceStart, clip.speed);
}

std::vector<const Track*> speech_tracks(const Project& project) {
  std::vector<const Track*> unmuted;
  for (const Track& track : project.audioTracks)
    if (!track.muted) unmuted.push_back(&track);
  // Muted tracks are already gone, so when the sole speech track is muted the other unmuted tracks
  // stand in for it.
  std::vector<const Track*> speech;
  for (const Track* track : unmuted)
    if (audio_levels::is_speech_track(*track)) speech.push_back(track);
  return speech.empty() ? unmuted : speech;
}

// Works in three passes: cut each word to each clip's media window, group the pieces by word to
// choose the clips that get it, then convert to timeline time and sort.
std::vector<PlacedWord> placements(const Transcript& transcript, std::span<const Clip* const> clips) {
  const std::vector<TranscriptWord>& words = transcript.words;
  struct Kept {
    const Clip* clip;
    Time from;  // the media the clip plays: [from, to)
    Time to;
  };
  std::vector<Kept> kept;
  // A speed of NaN fails the > 0 test too, so such a clip is left out here.
  for (const Clip* clip : clips)
    if (!clip->freezeFrame && clip->speed > 0 && clip->duration > Time{})
      kept.push_back(Kept{clip, clip->sourceStart, clip->sourceStart + source_span(*clip)});
  if (kept.empty() || words.empty()) return {};
  // This order defines the rank that settles ties; clips with equal starts keep their list order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return a.clip->start < b.clip->start; });

  // The binary search and the early break below hold only for words sorted by start. Otherwise
  // each clip scans the whole list, with the same result but more work.
  bool in_order = true;
  for (std::size_t i = 1; i < words.size() && in_order; ++i) in_order = words[i].start >= words[i - 1].start;
  // ends_before[i]: the latest end of the words before i, so a long earlier word still reaches a clip.
  std::vector<Time> ends_before;
  if (in_order) {
    ends_before.resize(words.size() + 1);
    ends_before[0] = Time{std::numeric_limits<std::int64_t>::min()};
    // The raw end is enough here: a word of no length that starts before a clip's media ends one
    // flick later, which is still not past the clip's first flick.
    for (std::size_t i = 0; i < words.size(); ++i) ends_before[i + 1] = std::max(ends_before[i], words[i].end);
  }

  std::vector<Share> shares;
  for (std::size_t rank = 0; rank < kept.size(); ++rank) {
    const Time from = kept[rank].from;
    const Time to = kept[rank].to;
    std::size_t i = 0;
    if (in_order) {
      // Finds the first word starting at or after from, then walks back while some earlier word
      // still runs past from. With words 7-10 and 7.5-8 and from = 8 the search gives 2, and the
      // walk goes back to 0 because the latest end is 10. ends_before never falls, so the walk can
      // stop at the first end that is not past from.
      i = static_cast<std::size_t>(std::lower_bound(words.begin(), words.end(), from,
                                                    [](const TranscriptWord& w, Time t) { return w.start < t; }) -
                                   words.begin());
      while (i > 0 && ends_before[i] > from) --i;
    }
    for (; i < words.size(); ++i) {
      const TranscriptWord& w = words[i];
      if (in_order && w.start >= to) break;
      const Time lo = std::max(w.start, from);
      const Time hi = std::min(word_end(w), to);
      if (lo < hi) shares.push_back(Share{i, rank, lo, hi});
    }
  }
  // Shares were made clip by clip; grouped by word they stay in rank order.
  std::stable_sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) { return a.word < b.word; });

  std::vector<PlacedWord> placed;
  for (std::size_t first = 0; first < shares.size();) {
    std::size_t last = first;
    while (last < shares.size() && shares[last].word == shares[first].word) ++last;
    const std::span<const Share> own(shares.data() + first, last - first);
    // Advanced before the test below, whose continue would otherwise visit the same group forever.
    first = last;

    const TranscriptWord& w = words[own.front().word];
    const Time length = word_end(w) - w.start;
    // Less than half of the word is heard anywhere: it is dropped.
    if (static_cast<__int128>(covered_length(own).flicks) * 2 < static_cast<__int128>(length.flicks)) continue;

    // The longest share is home. Replacing it takes a strictly longer one, so a tie stays with the
    // lowest rank, the earlier clip.
    const Share* home = &own.front();
    for (const Share& s : own)
      if (s.hi - s.lo > home->hi - home->lo) home = &s;
    for (const Share& s : own) {
      // Home is placed whatever its length; another share needs more than half of the word. Shares
      // of 0.4 and 0.2 of a one-second word pass the test above together, yet just the 0.4 is
      // placed.
      if (&s != home && !less_than_twice(length, s.hi - s.lo)) continue;
      const Clip& clip = *kept[s.rank].clip;
      const Time start = timeline_time(clip, s.lo);
      // Both ends are rounded separately. The end is first cut at the clip's end and lifted to
      // start last, so end >= start holds in every case; a one-flick word may round to equal ends.
      const Time end = std::max(std::min(timeline_time(clip, s.hi), end_of(clip)), start);
      placed.push_back(PlacedWord{clip.id, s.word, start, end});
    }
  }
  // The groups above run by word, so a repeat of an early word heard at 10 was added before a
  // later word heard at 2.
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedWord& a, const PlacedWord& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.word < b.word;
  });
  return placed;
}

// The transcript must be the one the placements were made from, since a placed word holds just an
// index. An index past its end is skipped, so the result can be shorter than the input.
std::vector<SpokenWord> words(const std::vector<PlacedWord>& placed, const Transcript& transcript,
                              const std::string& media_id) {
  std::vector<SpokenWord> out;
  out.reserve(placed.size());
  for (const PlacedWord& p : placed) {
    if (p.word >= transcript.words.size()) continue;
    const TranscriptWord& w = transcript.words[p.word];
    out.push_back(SpokenWord{w.text, p.start, p.end, p.clip, media_id, w.confidence, w.heard});
  }
  return out;
}

SpeechMap speech_map(const Project& project, seams::AnalysisSource& analysis) {
  return speech_map_transcripts(project, [&analysis](const MediaItem& item) { return analysis.transcript(item); });
}

SpeechMap speech_map_transcripts(const Project& project, const TranscriptLookup& lookup) {
  std::unordered_map<std::string_view, const MediaItem*> media;
  // The keys are views into the project's own ids. If an id occurs twice, the first item wins.
  for (const MediaItem& item : project.media) media.try_emplace(item.id, &item);
  // Absent answers are kept too, so the lookup runs once per media item.
  std::map<std::string, std::optional<Transcript>, std::less<>> cache;

  SpeechMap map;
  std::vector<TimeRange> transcribed;
  std::vector<TimeRange> untranscribed;
  std::set<std::string> missing;
  for (const Track* track : speech_tracks(project)) {
    // Media in order of first appearance on the track. Walking by_media instead would go by id and
    // change the order of words that tie on start and end.
    std::vector<std::string_view> order;
    std::map<std::string_view, std::vector<const Clip*>> by_media;
    for (const Clip& clip : track->clips) {
      if (!is_speech_clip(clip, media)) continue;
      map.clips.push_back(clip);
      std::vector<const Clip*>& group = by_media[clip.content.as_media()->mediaID];
      if (group.empty()) order.push_back(clip.content.as_media()->mediaID);
      group.push_back(&clip);
    }
    // Groups are per track, so clips of the same media on two tracks don't compete: a word can be
    // placed once on each.
    for (std::string_view id : order) {
      const MediaItem& item = *media.at(id);
      auto cached = cache.find(id);
      if (cached == cache.end()) cached = cache.emplace(std::string(id), lookup(item)).first;
      const std::vector<const Clip*>& group = by_media[id];
      if (const std::optional<Transcript>& transcript = cached->second) {
        for (const Clip* clip : group) transcribed.push_back(TimeRange{clip->start, clip->duration});
        std::vector<SpokenWord> spoken = words(placements(*transcript, group), *transcript, item.id);
        map.words.insert(map.words.end(), std::make_move_iterator(spoken.begin()),
                         std::make_move_iterator(spoken.end()));
      } else {
        missing.insert(item.id);
        for (const Clip* clip : group) untranscribed.push_back(TimeRange{clip->start, clip->duration});
      }
    }
  }
  const auto earlier = [](const SpokenWord& a, const SpokenWord& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  };
  // The words are sorted by position and moved once: moving every word (four texts) through the sort's
  // buffer cost more than everything else here.
  if (!std::is_sorted(map.words.begin(), map.words.end(), earlier)) {
    // Holds positions, each once, so the loop below moves from each word a single time.
    std::vector<std::size_t> order(map.words.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return earlier(map.words[a], map.words[b]); });
    std::vector<SpokenWord> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(std::move(map.words[i]));
    map.words = std::move(sorted);
  }
  map.transcribed = TimeRange::union_of(transcribed);
  map.untranscribed = TimeRange::union_of(untranscribed);
  map.untranscribed_media.assign(missing.begin(), missing.end());
  return map;
}

// The clip is found on the track by its id, so a copy works, but its timing and state come from
// the track's version. An id that is not on the track gives an empty list.
std::vector<SpokenWord> words_on(const Transcript& transcript, const Clip& clip, const Track& track) {
  const MediaContent* content = clip.content.as_media();
  if (!content) return {};
  std::vector<const Clip*> playing;
  for (const Clip& other : track.clips) {
    const MediaContent* media = other.content.as_media();
    if (!media || media->mediaID != content->mediaID) continue;
    if (other.id == clip.id || (other.enabled && !sound_muted(other) && !other.freezeFrame)) playing.push_back(&other);
  }
  // Neighbours are placed together with the clip and filtered out afterwards; placing the clip
  // alone would also give it words that belong to a neighbour.
  std::vector<SpokenWord> all = words(placements(transcript, playing), transcript, content->mediaID);
  std::erase_if(all, [&clip](const SpokenWord& w) { return w.clip != clip.id; });
  return all;
}

// One track that carries the voice through is enough for false. A time with no clip near it counts
// as a break.
bool voice_breaks(Time time, const Project& project) {
  const Time half_frame{project.settings.frameRate.frame_duration().flicks / 2};
  for (const Track* track : speech_tracks(project)) {
    const Clip* ending = nullptr;
    const Clip* starting = nullptr;
    for (const Clip& clip : track->clips) {
      if (!clip.enabled || sound_muted(clip) || clip.freezeFrame) continue;
      // Strict on both sides, so a clip that starts or ends exactly here goes on to the edge test
      // below.
      if (clip.start < time && time < end_of(clip)) return false;
      if (!ending && end_of(clip) == time) ending = &clip;
      if (!starting && clip.start == time) starting = &clip;
    }
    if (!ending || !starting) continue;
    const MediaContent* a = ending->content.as_media();
    const MediaContent* b = starting->content.as_media();
    // Two clips without media count as the same recording; one with and one without do not.
    const bool same_media = (a && b) ? a->mediaID == b->mediaID : (!a && !b);
    if (!same_media || ending->speed != starting->speed) continue;
    // Positive when the cut skips media, negative when it repeats some. With the first clip
    // playing media 0-2 and the next starting at 2.1, the gap is 0.1 s.
    const Time gap = starting->sourceStart - (ending->sourceStart + source_span(*ending));
    const Time distance = gap < Time{} ? Time{} - gap : gap;
    if (distance <= half_frame) return false;
  }
  return true;
}

}  // namespace corvelin::transcript_tools
