#include "api/ops/timeline/section_cuts.h"

#include <algorithm>
#include <optional>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "core/graphics/section_card_placement.h"
#include "core/model/project.h"

namespace corvelin {

Time cut_of(const SectionCut& cut) {
  return std::visit([](const auto& variant) { return variant.cut; }, cut);
}

namespace section_cuts {
namespace {

constexpr Time kPauseMargin{141'120'000};  // 0.2 s kept between the cut and a word
constexpr Time kSmallMargin{35'280'000};   // 0.05 s a clip edge must leave to a word
constexpr Time kEdgeReach{176'400'000};    // 0.25 s: closer than this to a clip edge, the cut goes onto it

Time distance(Time a, Time b) { return a < b ? b - a : a - b; }

// The frame boundary at or below t (towards minus infinity for negative times).
Time frame_floor(Time t, Time frame) {
  std::int64_t q = t.flicks / frame.flicks;
  if (t.flicks % frame.flicks != 0 && t.flicks < 0) --q;
  return Time{q * frame.flicks};
}

// The words next to the marker and the one it lies in, by pointer into the map's list.
struct Around {
  const SpokenWord* previous = nullptr;
  const SpokenWord* next = nullptr;
  const SpokenWord* inside = nullptr;
};

// The latest-ending word of words[0, count); of several with that end, the first.
const SpokenWord* latest_ending(const std::vector<SpokenWord>& words, std::size_t count) {
  const SpokenWord* latest = nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (!latest || words[i].end > latest->end) latest = &words[i];
  return latest;
}

Around words_around(const std::vector<SpokenWord>& words, Time a) {
  const auto first_after =
      std::find_if(words.begin(), words.end(), [a](const SpokenWord& word) { return word.end > a; });
  Around around;
  if (first_after == words.end()) {
    around.previous = latest_ending(words, words.size());
    return around;
  }
  const std::size_t i = static_cast<std::size_t>(first_after - words.begin());
  const SpokenWord& w = *first_after;
  if (a < w.start || (a - w.start) <= (w.end - a)) {
    around.next = &w;
    around.previous = latest_ending(words, i);
    if (a >= w.start) around.inside = &w;
  } else {
    around.previous = &w;
    if (i + 1 < words.size()) around.next = &words[i + 1];
    around.inside = &w;
  }
  return around;
}

// The video tracks then the audio tracks whose clip edges the cut may move onto: unlocked, rippling by cut.
std::vector<const Track*> take_tracks(const Project& project) {
  std::vector<const Track*> tracks;
  for (const auto* list : {&project.videoTracks, &project.audioTracks})
    for (const Track& track : *list)
      if (!track.locked && track.rippleMode == RippleMode::cut) tracks.push_back(&track);
  return tracks;
}

// Inside a clip at less than the edge reach from its nearer edge: a sliver would be left beside the cut.
bool near_an_edge_inside(const Clip& clip, Time t) {
  const Time end = end_of(clip);
  return clip.start < t && t < end && std::min(end - t, t - clip.start) < kEdgeReach;
}

}  // namespace

SectionCut section_cut(Time a, const SpeechMap& map, const Project& project, Time b) {
  // 1. Speech without a transcript near the marker: nothing is known of its words, so the cut stays.
  const Time window_start = a - b;
  const Time window_end = a + b;
  const bool untranscribed = std::any_of(map.untranscribed.begin(), map.untranscribed.end(), [&](const TimeRange& r) {
    return r.start < window_end && r.end() > window_start;
  });
  if (untranscribed) {
    std::set<std::string> media;
    for (const Clip& clip : map.clips) {
      const MediaContent* content = clip.content.as_media();
      if (!content || !(clip.start < window_end && end_of(clip) > window_start)) continue;
      if (std::binary_search(map.untranscribed_media.begin(), map.untranscribed_media.end(), content->mediaID))
        media.insert(content->mediaID);
    }
    return SectionCutNoTranscript{{media.begin(), media.end()}, a};
  }

  // 2 and 3. The pause the marker sits in (or the word it sits in) and the margins it leaves.
  const Around around = words_around(map.words, a);
  const bool has_previous = around.previous != nullptr;
  const bool has_next = around.next != nullptr;
  Time lo{0};
  Time hi{0};
  if (has_previous) lo = has_next ? std::min(around.previous->end, around.next->start) : around.previous->end;
  if (has_next) hi = around.next->start;
  Time margin = kPauseMargin;
  Time t = kSmallMargin;
  if (has_previous && has_next) {
    const Time half{(hi - lo).flicks / 2};
    margin = std::min(half, kPauseMargin);
    t = std::min(half, kSmallMargin);
  }
  const auto in_bounds = [&](Time x) {
    return x >= Time{0} && (!has_previous || x >= lo) && (!has_next || x <= hi) && distance(x, a) <= b;
  };

  // 4. The candidate, the margin away from both words when the pause allows.
  Time w = has_next ? std::min(a, hi - margin) : a;
  if (has_previous) w = std::max(w, lo + margin);
  w = std::max(w, Time{0});

  // 5. Within the window, or its far end toward the candidate when that still lies in the pause.
  Time cut = w;
  if (distance(w, a) > b) {
    const Time far = w < a ? a - b : a + b;
    if (far < Time{0} || (has_previous && far < lo) || (has_next && far > hi)) {
      if (around.inside) return SectionCutInWord{*around.inside, a};
      return SectionCutPlain{a};
    }
    cut = far;
  }

  // 6. Onto a frame: the nearer boundary when it keeps to the pause and the window, else the other.
  Time frame = project.settings.frameRate.frame_duration();
  if (frame <= Time{0}) frame = Time{1};
  const Time down = frame_floor(cut, frame);
  const Time up = down == cut ? down : down + frame;
  const bool up_nearer = (up - cut) < (cut - down);
  const Time nearer = up_nearer ? up : down;
  const Time other = up_nearer ? down : up;
  if (in_bounds(nearer))
    cut = nearer;
  else if (in_bounds(other))
    cut = other;

  // 7. Onto a clip edge rather than leaving a sliver beside one.
  const std::vector<const Track*> tracks = take_tracks(project);
  bool near_edge = false;
  for (const Track* track : tracks) {
    for (const Clip& clip : track->clips) {
      if (near_an_edge_inside(clip, cut)) {
        near_edge = true;
        break;
      }
    }
    if (near_edge) break;
  }
  if (near_edge) {
    std::vector<Time> edges;
    for (const Track* track : tracks) {
      for (const Clip& clip : track->clips) {
        edges.push_back(clip.start);
        edges.push_back(end_of(clip));
      }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const auto beside_a_sliver = [&](Time c) {
      for (const Track* track : tracks)
        for (const Clip& clip : track->clips)
          if (near_an_edge_inside(clip, c)) return true;
      return false;
    };
    std::optional<Time> best;
    for (const Time c : edges) {
      if (!in_bounds(c)) continue;
      if (best && distance(c, cut) >= distance(*best, cut)) continue;  // only a nearer one can win
      const bool roomy = (!has_previous || c - lo >= t) && (!has_next || hi - c >= t);
      if (!(distance(c, cut) < frame || roomy || transcript_tools::voice_breaks(c, project))) continue;
      if (beside_a_sliver(c)) continue;
      best = c;
    }
    if (best) cut = *best;
  }

  // 8. What to tell.
  if (distance(cut, a) < frame) return SectionCutPlain{cut};
  const SpokenWord* telling = w < a ? around.next : w > a ? around.previous : nullptr;
  if (!telling) return SectionCutPlain{cut};
  return SectionCutMoved{*telling, telling->start <= a && a < telling->end, cut};
}

SectionCuts plan(const std::vector<SectionCardPlacement>& placements, const Project& project,
                 const TranscriptLookup& lookup) {
  SectionCuts result;
  bool any_new = false;
  for (const SectionCardPlacement& placement : placements) any_new = any_new || !placement.existing_clip_id;
  if (!any_new) return result;
  const SpeechMap map = transcript_tools::speech_map_transcripts(project, lookup);
  std::vector<std::string> untranscribed_markers;
  std::set<std::string> untranscribed_media;
  for (const SectionCardPlacement& placement : placements) {
    if (placement.existing_clip_id) continue;
    const Time at = placement.marker.time;
    const std::string& title = placement.marker.name;
    const SectionCut found = section_cut(at, map, project, placement.cut_tolerance);
    const Time cut = cut_of(found);
    if (cut != at) result.cuts[placement.marker.id] = cut;
    if (const auto* moved = std::get_if<SectionCutMoved>(&found)) {
      const bool earlier = cut < at;
      const std::string where = moved->on ? std::string("on") : fmt::format("just {}", earlier ? "before" : "after");
      result.notes.push_back(fmt::format(
          "The marker \"{}\" is {} \"{}\", so the take is cut {} {}, at {}, in the pause {} the word, so the word "
          "isn't clipped.",
          title, where, moved->word.text, time_text::duration(distance(cut, at)), earlier ? "earlier" : "later",
          display_text(cut), earlier ? "before" : "after"));
    } else if (const auto* in_word = std::get_if<SectionCutInWord>(&found)) {
      result.notes.push_back(fmt::format(
          "The marker \"{}\" is in the middle of \"{}\", with no pause near enough, so the take is cut there and the "
          "word may be clipped. Put the marker in the pause before the section's first word.",
          title, in_word->word.text));
    } else if (const auto* none = std::get_if<SectionCutNoTranscript>(&found)) {
      untranscribed_markers.push_back(fmt::format("\"{}\"", title));
      untranscribed_media.insert(none->media.begin(), none->media.end());
    }
  }
  if (!untranscribed_markers.empty()) {
    std::vector<std::string> paths;
    for (const std::string& id : untranscribed_media)
      if (const MediaItem* item = project.media_item(id)) paths.push_back(item->path);
    const std::string speech =
        paths.empty() ? std::string("the speech there") : fmt::format("{}", fmt::join(paths, ", "));
    const std::string markers = untranscribed_markers.size() == 1
                                    ? fmt::format("the marker {}", untranscribed_markers.front())
                                    : fmt::format("the markers {}", fmt::join(untranscribed_markers, ", "));
    result.notes.push_back(fmt::format(
        "No transcript yet for {}, so the take is cut right at {}, even if a word starts there.", speech, markers));
  }
  return result;
}

SectionCuts plan(EngineService& service, const std::vector<SectionCardPlacement>& placements, const Project& project) {
  const std::shared_ptr<seams::AnalysisSource> analysis = service.analysis();
  return plan(placements, project, [&analysis](const MediaItem& item) -> std::optional<Transcript> {
    if (!analysis) return std::nullopt;
    return analysis->transcript(item);
  });
}

}  // namespace section_cuts
}  // namespace corvelin
