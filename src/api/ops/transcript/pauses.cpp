#include "api/ops/transcript/pauses.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "api/codecs/time_text.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin::transcript_tools {
namespace {

// The keep length and the shortest pause cut for a kind, or none when the rules leave the kind alone.
struct KindRule {
  Time keep;
  Time minimum;
};

std::optional<KindRule> rule_for(PauseKind kind, const PauseRules& rules) {
  switch (kind) {
    case PauseKind::sentence:
      if (rules.sentence) return KindRule{*rules.sentence, rules.minimum};
      return std::nullopt;
    case PauseKind::comma:
      if (rules.comma) return KindRule{*rules.comma, rules.mid_minimum};
      if (rules.mid) return KindRule{*rules.mid, rules.mid_minimum};
      return std::nullopt;
    case PauseKind::mid:
      if (rules.mid) return KindRule{*rules.mid, rules.mid_minimum};
      return std::nullopt;
  }
  return std::nullopt;
}

// The last code point of well-formed UTF-8 text and where it starts; U+FFFD for a broken tail.
std::pair<char32_t, std::size_t> last_character(std::string_view text) {
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && text.size() - at < 4) --at;
  std::size_t next = at;
  const char32_t c = utf8::decode_next(text, next);
  if (next != text.size()) return {0xFFFD, text.size() - 1};
  return {c, at};
}

bool is_closing_mark(char32_t c) {
  return c == U'"' || c == U'\'' || c == U')' || c == U']' || c == U'\u00BB' || c == U'\u2019' || c == U'\u201D';
}

Time absolute(Time t) { return t < Time{} ? Time{} - t : t; }

// The transcript words of one media item, indexed for the questions a widening asks of its source.
struct SourceWords {
  std::vector<Time> starts;       // ascending
  std::vector<Time> ends_before;  // ends_before[i]: the latest end of the words with the i smallest starts
  std::vector<Time> ends;         // ascending

  explicit SourceWords(const Transcript& transcript) {
    std::vector<std::pair<Time, Time>> spans;
    spans.reserve(transcript.words.size());
    for (const TranscriptWord& w : transcript.words) spans.emplace_back(w.start, w.end);
    std::sort(spans.begin(), spans.end());
    ends_before.push_back(Time{std::numeric_limits<std::int64_t>::min()});
    for (const auto& [start, end] : spans) {
      starts.push_back(start);
      ends_before.push_back(std::max(ends_before.back(), end));
      ends.push_back(end);
    }
    std::sort(ends.begin(), ends.end());
  }

  // Whether a word runs across the time (starts before it and ends after it).
  bool inside_word(Time t) const {
    const auto before = std::lower_bound(starts.begin(), starts.end(), t) - starts.begin();
    return ends_before[static_cast<std::size_t>(before)] > t;
  }
  // The earliest word start at or after the time.
  std::optional<Time> next_start(Time t) const {
    const auto found = std::lower_bound(starts.begin(), starts.end(), t);
    if (found == starts.end()) return std::nullopt;
    return *found;
  }
  // The latest word end at or before the time.
  std::optional<Time> previous_end(Time t) const {
    const auto found = std::upper_bound(ends.begin(), ends.end(), t);
    if (found == ends.begin()) return std::nullopt;
    return *(found - 1);
  }
};

// What a widening reads of the project, built once per call: where each clip lies and the link groups.
class ClipIndex {
 public:
  explicit ClipIndex(const Project& project) : project_(project) {
    for (const TrackLocation& location : project.track_locations()) {
      const Track* track = project.at(location);
      if (!track) continue;
      for (const Clip& clip : track->clips) placed_.try_emplace(clip.id, Placed{location, &clip});
    }
  }

  std::optional<TrackLocation> track_of(const std::string& id) const {
    const auto found = placed_.find(id);
    if (found == placed_.end()) return std::nullopt;
    return found->second.track;
  }

  // The clips of the clip's link group on the video and audio tracks, the clip itself among them.
  std::vector<const Clip*> linked(const std::string& id) {
    const auto found = placed_.find(id);
    if (found == placed_.end()) return {};
    const Clip* clip = found->second.clip;
    if (!clip->linkGroup) return {clip};
    if (groups_.empty()) {
      for (const Track* track : project_.video_and_audio_tracks())
        for (const Clip& member : track->clips)
          if (member.linkGroup) groups_[*member.linkGroup].push_back(&member);
    }
    return groups_[*clip->linkGroup];
  }

 private:
  struct Placed {
    TrackLocation track;
    const Clip* clip;
  };
  const Project& project_;
  std::unordered_map<std::string, Placed> placed_;
  std::unordered_map<std::string, std::vector<const Clip*>> groups_;
};

bool holds_edges(const Clip& clip) { return flag_or(clip.holdEdges, false); }

// The whole frames a room holds; none for a room below one flick.
std::int64_t frames_in(Time room, Time frame) { return room >= Time{1} ? room.flicks / frame.flicks : 0; }

}  // namespace

std::vector<Pause> pauses(const SpeechMap& map, Time minimum, std::optional<Time> from, std::optional<Time> to) {
  if (map.words.empty() || map.transcribed.empty()) return {};

  // The clips a pause lies in, found by a sweep: pause starts and ends only grow along the words, so a
  // clip joins once its start is before a pause's end and leaves once its end is at or before a start.
  std::vector<std::size_t> by_start(map.clips.size());
  for (std::size_t i = 0; i < by_start.size(); ++i) by_start[i] = i;
  std::stable_sort(by_start.begin(), by_start.end(),
                   [&](std::size_t a, std::size_t b) { return map.clips[a].start < map.clips[b].start; });
  std::size_t next_clip = 0;
  using Ending = std::pair<Time, std::size_t>;
  std::priority_queue<Ending, std::vector<Ending>, std::greater<>> endings;
  std::set<std::size_t> open;  // by the map's clip order

  std::vector<Pause> found;
  Time latest_end = map.words.front().end;
  for (std::size_t i = 1; i < map.words.size(); ++i) {
    const SpokenWord& word = map.words[i];
    const Time start = latest_end;
    const Time end = word.start;
    const Time gap = end - start;
    latest_end = std::max(latest_end, word.end);
    if (gap < minimum) continue;
    if ((from && start < *from) || (to && end > *to)) continue;
    // Ranges of the map are sorted and apart, so the last one starting at or before the pause is the one
    // that could hold it, and the first one ending after its start the one that could overlap it.
    const auto holder = std::upper_bound(map.transcribed.begin(), map.transcribed.end(), start,
                                         [](Time t, const TimeRange& r) { return t < r.start; });
    if (holder == map.transcribed.begin() || end > std::prev(holder)->end()) continue;
    const auto overlap = std::upper_bound(map.untranscribed.begin(), map.untranscribed.end(), start,
                                          [](Time t, const TimeRange& r) { return t < r.end(); });
    if (overlap != map.untranscribed.end() && overlap->start < end) continue;

    for (; next_clip < by_start.size() && map.clips[by_start[next_clip]].start < end; ++next_clip) {
      open.insert(by_start[next_clip]);
      endings.emplace(end_of(map.clips[by_start[next_clip]]), by_start[next_clip]);
    }
    while (!endings.empty() && endings.top().first <= start) {
      open.erase(endings.top().second);
      endings.pop();
    }
    Pause pause;
    pause.before = context_up_to(map.words, i, kContextWords);
    pause.after = context_from(map.words, i, kContextWords);
    for (std::size_t clip : open) pause.clipIDs.push_back(map.clips[clip].id);
    pause.start = start;
    pause.end = end;
    pause.duration = gap;
    found.push_back(std::move(pause));
  }
  return found;
}

PauseKind pause_kind(std::string_view before) {
  std::string_view text = trim_whitespace_and_newlines(before);
  while (!text.empty()) {
    const auto [c, at] = last_character(text);
    if (!is_closing_mark(c)) break;
    text = text.substr(0, at);
  }
  if (text.empty()) return PauseKind::mid;
  switch (last_character(text).first) {
    case U'.':
    case U'?':
    case U'!':
    case U'\u2026': return PauseKind::sentence;
    case U',':
    case U';':
    case U':': return PauseKind::comma;
    default: return PauseKind::mid;
  }
}

std::vector<PlannedCut> plan_rules(const std::vector<Pause>& pauses, const PauseRules& rules, bool centred,
                                   const FrameRate& rate) {
  const Time frame = rate.frame_duration();
  if (frame < Time{1}) return {};
  const Time half_frame{frame.flicks / 2};
  std::vector<PlannedCut> cuts;
  for (const Pause& pause : pauses) {
    const PauseKind kind = pause_kind(pause.before);
    const std::optional<KindRule> rule = rule_for(kind, rules);
    if (!rule || pause.duration < rule->minimum) continue;
    const Time keep = rule->keep;
    const Time half_keep{keep.flicks / 2};
    Time cut_start;
    Time cut_length;
    if (!centred) {
      cut_start = time_text::ceil_to_frame(pause.start + half_keep, rate);
      const Time cut_end = time_text::floor_to_frame(pause.end - (keep - half_keep), rate);
      cut_length = cut_end - cut_start;
      if (cut_length < frame) continue;
    } else {
      cut_length = Time{saturating_mul((pause.duration - keep).flicks / frame.flicks, frame.flicks)};
      if (cut_length < frame) continue;
      const Time centre = pause.start + Time{(pause.duration - cut_length).flicks / 2};
      const Time nearest = centre >= Time{}
                               ? Time{saturating_mul((centre + half_frame).flicks / frame.flicks, frame.flicks)}
                               : Time{saturating_mul(-((half_frame - centre).flicks / frame.flicks), frame.flicks)};
      cut_start = std::max(time_text::ceil_to_frame(pause.start, rate),
                           std::min(time_text::floor_to_frame(pause.end - cut_length, rate), nearest));
    }
    cuts.push_back(PlannedCut{keep, pause, TimeRange{cut_start, cut_length}, kind});
  }
  return cuts;
}

std::vector<PlannedWiden> widening(const SpeechMap& map, const Project& project, const PauseRules& rules,
                                   const std::vector<Time>& protect, std::optional<Time> from, std::optional<Time> to,
                                   const TranscriptLookup& lookup) {
  const Time frame = project.settings.frameRate.frame_duration();
  if (frame < Time{1} || map.words.size() < 2) return {};
  const Time half_frame{frame.flicks / 2};

  std::unordered_map<std::string_view, const Clip*> clips;
  for (const Clip& clip : map.clips) clips.try_emplace(clip.id, &clip);
  ClipIndex index(project);
  // Absent answers are kept too, so the lookup runs once per media item.
  std::map<std::string, std::optional<SourceWords>, std::less<>> sources;
  auto source_of = [&](const std::string& media_id) -> const std::optional<SourceWords>& {
    auto found = sources.find(media_id);
    if (found != sources.end()) return found->second;
    std::optional<SourceWords> words;
    if (const MediaItem* item = project.media_item(media_id))
      if (std::optional<Transcript> transcript = lookup(*item)) words.emplace(*transcript);
    return sources.emplace(media_id, std::move(words)).first->second;
  };

  std::vector<PlannedWiden> widens;
  for (std::size_t i = 1; i < map.words.size(); ++i) {
    const SpokenWord& before = map.words[i - 1];
    const SpokenWord& after = map.words[i];
    if (before.clip == after.clip || after.start < before.end) continue;
    const auto a_found = clips.find(before.clip);
    const auto b_found = clips.find(after.clip);
    if (a_found == clips.end() || b_found == clips.end()) continue;
    const Clip& a = *a_found->second;
    const Clip& b = *b_found->second;
    const MediaContent* a_media = a.content.as_media();
    const MediaContent* b_media = b.content.as_media();
    if (!a_media || !b_media || a_media->mediaID != b_media->mediaID) continue;
    const std::optional<TrackLocation> a_track = index.track_of(a.id);
    if (!a_track || a_track != index.track_of(b.id)) continue;
    if (absolute(b.start - end_of(a)) > half_frame) continue;
    const std::optional<SourceWords>& source = source_of(a_media->mediaID);
    if (!source) continue;
    if (a.speed == b.speed && absolute(b.sourceStart - (a.sourceStart + source_span(a))) <= frame) continue;
    if ((from && before.end < *from) || (to && after.start > *to)) continue;

    Pause pause;
    pause.before = context_up_to(map.words, i, kContextWords);
    pause.after = context_from(map.words, i, kContextWords);
    pause.clipIDs = {a.id, b.id};
    pause.start = before.end;
    pause.end = after.start;
    pause.duration = after.start - before.end;
    const PauseKind kind = pause_kind(pause.before);
    if (std::any_of(protect.begin(), protect.end(), [&](Time t) { return pause.start <= t && t <= pause.end; }))
      continue;
    const std::optional<KindRule> rule = rule_for(kind, rules);
    if (!rule) continue;
    const std::int64_t needed =
        round_half_away<std::int64_t>((rule->keep.seconds() - pause.duration.seconds()) / frame.seconds());
    if (needed < 1) continue;

    // The outgoing clip can show more source after its end up to the next word (or the end of the file).
    Time tail;
    const Time a_end = a.sourceStart + source_span(a);
    if (!source->inside_word(a_end)) {
      std::optional<Time> limit = source->next_start(a_end);
      if (!limit) limit = project.source_limit(a);
      if (limit) tail = timeline_length(*limit - a_end, a.speed) - kHandleMargin;
    }
    for (const Clip* linked : index.linked(a.id)) {
      if (!linked->content.as_media() || holds_edges(*linked)) continue;
      const std::optional<Time> length = project.source_limit(*linked);
      if (!length) continue;
      tail = std::min(tail, timeline_length(*length - (linked->sourceStart + source_span(*linked)), linked->speed));
    }

    // The incoming clip can start earlier, back to the word before (or the start of the file).
    Time head;
    if (!source->inside_word(b.sourceStart)) {
      const Time word_end = source->previous_end(b.sourceStart).value_or(Time{});
      head = timeline_length(b.sourceStart - word_end, b.speed) - kHandleMargin;
    }
    for (const Clip* linked : index.linked(b.id)) {
      if (!linked->content.as_media() || holds_edges(*linked)) continue;
      head = std::min(head, timeline_length(linked->sourceStart, linked->speed));
    }

    const std::int64_t tail_frames = frames_in(tail, frame);
    const std::int64_t head_frames = frames_in(head, frame);
    // The tail takes up to half (rounded up), the head the rest as far as it can, the tail what it cannot.
    const std::int64_t offered_head = needed - std::min((needed + 1) / 2, tail_frames);
    const std::int64_t head_given = std::min(offered_head, head_frames);
    const std::int64_t tail_given = std::min(needed - head_given, tail_frames);
    if (head_given + tail_given < 1) continue;

    PlannedWiden widen;
    widen.pause = std::move(pause);
    widen.clipID = a.id;
    widen.nextClipID = b.id;
    widen.keep = rule->keep;
    widen.at = b.start;
    widen.tail = Time{saturating_mul(tail_given, frame.flicks)};
    widen.head = Time{saturating_mul(head_given, frame.flicks)};
    widen.kind = kind;
    widens.push_back(std::move(widen));
  }
  return widens;
}

std::vector<EditCommand> commands_for_widening(const std::vector<PlannedCut>& cuts,
                                               const std::vector<PlannedWiden>& widens) {
  std::vector<std::pair<Time, std::vector<EditCommand>>> groups;
  for (const PlannedCut& cut : cuts) {
    RippleDeleteRangeArgs remove;
    remove.range = cut.cut;
    groups.emplace_back(cut.cut.start, std::vector<EditCommand>{EditCommand{std::move(remove)}});
  }
  for (const PlannedWiden& widen : widens) {
    std::vector<EditCommand> trims;
    if (widen.head > Time{}) {
      TrimArgs head;
      head.clipID = widen.nextClipID;
      head.edge = ClipEdge::start;
      head.to = widen.at - widen.head;
      head.ripple = true;
      trims.emplace_back(std::move(head));
    }
    if (widen.tail > Time{}) {
      TrimArgs tail;
      tail.clipID = widen.clipID;
      tail.edge = ClipEdge::end;
      tail.to = widen.at + widen.tail;
      tail.ripple = true;
      trims.emplace_back(std::move(tail));
    }
    groups.emplace_back(widen.at, std::move(trims));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<EditCommand> commands;
  for (auto& group : groups)
    for (EditCommand& command : group.second) commands.push_back(std::move(command));
  return commands;
}

}  // namespace corvelin::transcript_tools
