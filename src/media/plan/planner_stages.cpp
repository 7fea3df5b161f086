/*
 * Per-track steps of planning, written as free functions that share no state. Transition windows
 * come first and feed the extensions, which stretch clips; the stretched clips, the windows and
 * the lanes then decide what is on screen at a given time. The order of the windows carries
 * meaning: later ones overwrite extensions and wrap around joins made by earlier ones.
 */
#include "media/plan/planner_stages.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "core/editing/track_editing.h"

namespace corvelin::render::render_planner {

namespace {

// The first clip of the track with each id.
std::map<std::string_view, const Clip*> clip_index(const Track& track) {
  // Keys and pointers refer into the track, so the index is good only while its clips stay put.
  std::map<std::string_view, const Clip*> index;
  for (const Clip& clip : track.clips) index.emplace(clip.id, &clip);
  return index;
}

// An entry with an empty list counts as no keyframes.
bool has_gain_keyframes(const Clip& clip) {
  const auto found = clip.keyframes.find("audio.gainDB");
  return found != clip.keyframes.end() && !found->second.empty();
}

}  // namespace

Time media_time(Time span, double speed) { return Time::from_seconds(span.seconds() * speed); }

std::vector<TransitionRef> transition_windows(const Track& track, std::size_t track_index) {
  std::vector<TransitionRef> windows;
  for (const Transition& transition : track.transitions) {
    if (const std::optional<TimeRange> window = transition_window(transition, track)) {
      windows.push_back({transition, window->start, window->duration, track_index});
    }
  }
  std::stable_sort(windows.begin(), windows.end(),
                   [](const TransitionRef& a, const TransitionRef& b) { return a.start < b.start; });
  return windows;
}

Extensions extensions(const Track& track, std::span<const TransitionRef> windows) {
  const auto index = clip_index(track);
  Extensions out;
  for (const TransitionRef& window : windows) {
    const Transition& t = window.transition;
    if (!t.fromClipID || !t.toClipID) continue;
    const auto from = index.find(*t.fromClipID);
    const auto to = index.find(*t.toClipID);
    if (from == index.end() || to == index.end()) continue;
    // For a cut at 10 s and a window from 9.5 s lasting 1 s, each clip gains half a second: 10.5 -
    // 10 after the first, 10 - 9.5 before the second. Assignment rather than addition means that
    // the last window over a cut decides.
    out.after[*t.fromClipID] = window.start + window.duration - end_of(*from->second);
    out.before[*t.toClipID] = to->second->start - window.start;
  }
  return out;
}

std::size_t assign_tracks(std::vector<PlannedSegment>& segments) {
  // Indexes are sorted instead of the segments, so the caller's list keeps its order.
  std::vector<std::size_t> order(segments.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return segments[a].start < segments[b].start; });
  struct Lane {
    Time end;
    bool has_alpha;
    // Points at the key inside a segment, which holds because the list isn't resized here.
    const std::string* key;
  };
  std::vector<Lane> lanes;
  for (const std::size_t i : order) {
    PlannedSegment& s = segments[i];
    const Time end = s.start + s.duration;
    const auto fits = [&](const Lane& lane) {
      // A lane ending exactly at the segment's start is free, so clips that touch can share one.
      return lane.end <= s.start && lane.has_alpha == s.has_alpha && *lane.key == s.lane_key;
    };
    const auto free = std::find_if(lanes.begin(), lanes.end(), fits);
    if (free != lanes.end()) {
      s.lane = static_cast<std::size_t>(free - lanes.begin());
      free->end = end;
    } else {
      s.lane = lanes.size();
      lanes.push_back({end, s.has_alpha, &s.lane_key});
    }
  }
  return lanes.size();
}

std::vector<StackNode> nodes(Time t, std::span<const PlannedClip> clips, std::span<const TransitionRef> windows,
                             const LaneMap& lanes) {
  struct Item {
    StackNode node;
    // Ids of all clips inside the node, so a later window can find a clip already wrapped in a
    // join. The views refer to the caller's clips and survive the moves of the nodes.
    std::set<std::string_view> clip_ids;
  };
  std::vector<Item> items;
  for (const PlannedClip& planned : clips) {
    // The end is exclusive: at a plain cut only the incoming clip is on screen.
    if (!(planned.start <= t && t < planned.start + planned.duration)) continue;
    LayerRef ref{std::nullopt, std::nullopt, planned.clip.id, planned.track};
    if (const auto found = lanes.find(planned.clip.id); found != lanes.end()) {
      ref.lane = found->second.lane;
      ref.matte_lane = found->second.matte_lane;
    }
    items.push_back({StackNode{StackNode::Layer{std::move(ref)}}, {planned.clip.id}});
  }

  const auto item_with = [&](const std::optional<std::string>& id) -> std::optional<std::size_t> {
    if (!id) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].clip_ids.contains(*id)) return i;
    }
    return std::nullopt;
  };
  for (const TransitionRef& window : windows) {
    if (!(window.start <= t && t < window.start + window.duration)) continue;
    const std::optional<std::size_t> from = item_with(window.transition.fromClipID);
    const std::optional<std::size_t> to = item_with(window.transition.toClipID);
    // Nothing to join if neither side is on screen, or if both are already in the same node, which
    // would otherwise end up on both sides of itself.
    if ((!from && !to) || (from && to && *from == *to)) continue;

    StackNode::Transition join{window, nullptr, nullptr};
    std::set<std::string_view> ids;
    if (from) {
      join.from = std::make_shared<const StackNode>(items[*from].node);
      ids.insert(items[*from].clip_ids.begin(), items[*from].clip_ids.end());
    }
    if (to) {
      join.to = std::make_shared<const StackNode>(items[*to].node);
      ids.insert(items[*to].clip_ids.begin(), items[*to].clip_ids.end());
    }
    std::vector<std::size_t> used;
    if (from) used.push_back(*from);
    if (to) used.push_back(*to);
    // Erasing from the highest index down keeps the lower one valid, and the join takes the lowest
    // place. With nodes a, x, b, joining a and b leaves the join, then x.
    std::sort(used.begin(), used.end());
    for (auto it = used.rbegin(); it != used.rend(); ++it)
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(*it));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(used.front()),
                 Item{StackNode{std::move(join)}, std::move(ids)});
  }

  std::vector<StackNode> out;
  out.reserve(items.size());
  for (Item& item : items) out.push_back(std::move(item.node));
  return out;
}

Effect effect_without_id(const Effect& effect) {
  Effect copy = effect;
  copy.id.clear();
  return copy;
}

bool is_seamless(const Clip& a, const Clip& b) {
  const MediaContent* ma = a.content.as_media();
  const MediaContent* mb = b.content.as_media();
  if (!ma || !mb || ma->mediaID != mb->mediaID) return false;
  if (end_of(a) != b.start) return false;
  if (a.speed != b.speed || a.freezeFrame || b.freezeFrame) return false;
  // From source 0, two seconds at speed 1 reach 2 s, which is where b must start. The wide type
  // keeps the sum and difference from overflowing, and one 48 kHz step is allowed either way
  // because media time is rounded.
  const __int128 reach = static_cast<__int128>(a.sourceStart.flicks) + media_time(a.duration, a.speed).flicks;
  const __int128 gap = reach - b.sourceStart.flicks;
  if (gap > Time::per_sample_48k || gap < -Time::per_sample_48k) return false;

  const AudioProperties sa = a.audio.value_or(AudioProperties{});
  const AudioProperties sb = b.audio.value_or(AudioProperties{});
  if (sa.gainDB != sb.gainDB || sa.normalizeTo != sb.normalizeTo || sa.voiceIsolation != sb.voiceIsolation ||
      sa.voiceChain != sb.voiceChain || sa.effects.size() != sb.effects.size()) {
    return false;
  }
  // Compared position by position, so the same effects in another order aren't seamless. The sizes
  // were found equal above, which keeps the index in range.
  for (std::size_t i = 0; i < sa.effects.size(); ++i) {
    if (effect_without_id(sa.effects[i]) != effect_without_id(sb.effects[i])) return false;
  }
  // Only the fades at the join matter; a's fade in and b's fade out lie at the outer edges.
  if (sa.fadeOut.flicks != 0 || sb.fadeIn.flicks != 0) return false;
  return !has_gain_keyframes(a) && !has_gain_keyframes(b);
}

}  // namespace corvelin::render::render_planner
