/*
 * Combines a recording manifest with an edit document into the take order, segment order, clips
 * and regions of the cut. Take orders pass through sanitized_take_order first, so the sorts that
 * use them see each take of the manifest exactly once. Clips come from the document's own list
 * when it has one, else they are built from the enabled segments in order. The manifest is only
 * read; set_take_order, set_enabled and toggle_enabled_in change the document. Segment lengths
 * come from EditorTimelineBuilder, whose clips method calls back into materialized_clips, so the
 * two sources must agree on them.
 */
#include "format/recording/edit_segments.h"

#include <array>
#include <cstddef>
#include <limits>
#include <set>

#include "format/recording/editor_timeline.h"

namespace corvelin::format {

namespace {

// The largest value, so whatever has no known place compares after every real position. Two
// unknowns are equal, and a stable sort leaves them in their given order.
constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

bool enabled_by_default(const RecordingSegment& segment) { return segment.status == RecordingSegmentStatus::good; }

// Each key's place in `keys`; a key listed twice keeps its last place.
std::map<std::int64_t, std::size_t> positions_of(const std::vector<std::int64_t>& keys) {
  std::map<std::int64_t, std::size_t> out;
  for (std::size_t i = 0; i < keys.size(); ++i) out[keys[i]] = i;
  return out;
}

std::size_t position_or_unknown(const std::map<std::int64_t, std::size_t>& positions, std::int64_t key) {
  const auto it = positions.find(key);
  return it == positions.end() ? kUnknown : it->second;
}

void sort_by_index(std::vector<RecordingSegment>& segments) {
  // Stability matters when two segments share an index: they stay in manifest order.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const RecordingSegment& a, const RecordingSegment& b) { return a.index < b.index; });
}

// Keeps an entry only for a state that differs from the segment's default.
void record_state(EditDocument& document, bool enabled, const RecordingSegment& segment) {
  // A good segment switched off gets an entry with false; switched on again it loses the entry and
  // follows its status once more.
  if (enabled != enabled_by_default(segment)) {
    document.segment_enabled[segment.index] = enabled;
  } else {
    document.segment_enabled.erase(segment.index);
  }
}

// Shared by zooms and layout regions. A Region needs segment_index, start and a sanitized(length)
// that returns an optional region.
template <class Region>
std::vector<Region> fitted_regions(const std::optional<std::vector<Region>>& regions,
                                   const RecordingManifest& manifest) {
  std::vector<Region> out;
  if (!regions) return out;
  std::map<std::int64_t, const RecordingSegment*> by_index;
  // The pointers refer into the manifest's own list, which stays unchanged during the call.
  for (const RecordingSegment& segment : manifest.segments) by_index[segment.index] = &segment;
  for (const Region& region : *regions) {
    const auto found = by_index.find(region.segment_index);
    if (found == by_index.end()) continue;
    // Fitting may yield nothing, and the region is then left out. Sorting comes after this loop so
    // that it uses the fitted starts, not the stored ones.
    if (auto fitted = region.sanitized(EditorTimelineBuilder::aligned_duration(*found->second)))
      out.push_back(std::move(*fitted));
  }
  sort_regions_by_segment_then_start(out);
  return out;
}

}  // namespace

std::vector<std::int64_t> manifest_take_order(const RecordingManifest& manifest) {
  std::vector<RecordingSegment> segments = manifest.segments;
  sort_by_index(segments);
  std::vector<std::int64_t> order;
  std::set<std::int64_t> seen;
  for (const RecordingSegment& segment : segments) {
    // insert reports whether the take is new, so only its first segment places it. Segments (index
    // 2, take 5), (0, 3), (1, 5) sort to takes 3, 5, 5 and give {3, 5}.
    if (seen.insert(segment.take).second) order.push_back(segment.take);
  }
  return order;
}

std::vector<std::int64_t> sanitized_take_order(const std::optional<std::vector<std::int64_t>>& order,
                                               const RecordingManifest& manifest) {
  std::vector<std::int64_t> known = manifest_take_order(manifest);
  if (!order) return known;
  const std::set<std::int64_t> known_set(known.begin(), known.end());
  std::vector<std::int64_t> out;
  std::set<std::int64_t> kept;
  for (const std::int64_t take : *order) {
    // The known check comes first, so unknown takes never enter the kept set. With known takes {3,
    // 5}, the order {5, 9, 5} keeps one 5 here, and the next loop appends 3, giving {5, 3}.
    if (known_set.contains(take) && kept.insert(take).second) out.push_back(take);
  }
  for (const std::int64_t take : known) {
    if (kept.insert(take).second) out.push_back(take);
  }
  return out;
}

void set_take_order(EditDocument& document, const std::vector<std::int64_t>& order, const RecordingManifest& manifest) {
  std::vector<std::int64_t> sanitized = sanitized_take_order(order, manifest);
  // The sanitised list is compared, so an order that differs only by unknown, repeated or missing
  // takes may also reset the field. Without a stored order, the takes follow the manifest.
  if (sanitized == manifest_take_order(manifest)) {
    document.take_order.reset();
  } else {
    document.take_order = std::move(sanitized);
  }
}

std::vector<RecordingSegment> ordered_segments(const EditDocument& document, const RecordingManifest& manifest) {
  const std::vector<std::int64_t> takes = sanitized_take_order(document.take_order, manifest);
  std::vector<RecordingSegment> segments = manifest.segments;
  if (takes.size() < 2) {
    sort_by_index(segments);
    return segments;
  }
  const auto positions = positions_of(takes);
  // Every segment's take is in the list, because sanitized_take_order appended the missing ones.
  // The index decides only within one take.
  std::stable_sort(segments.begin(), segments.end(), [&](const RecordingSegment& a, const RecordingSegment& b) {
    const std::size_t pa = position_or_unknown(positions, a.take);
    const std::size_t pb = position_or_unknown(positions, b.take);
    if (pa != pb) return pa < pb;
    return a.index < b.index;
  });
  return segments;
}

bool is_segment_enabled(const EditDocument& document, const RecordingSegment& segment) {
  const auto it = document.segment_enabled.find(segment.index);
  return it != document.segment_enabled.end() ? it->second : enabled_by_default(segment);
}

std::vector<RecordingSegment> enabled_segments(const EditDocument& document,
                                               const std::vector<RecordingSegment>& segments) {
  std::vector<RecordingSegment> out;
  for (const RecordingSegment& segment : segments) {
    if (is_segment_enabled(document, segment)) out.push_back(segment);
  }
  return out;
}

void set_enabled(EditDocument& document, bool enabled, const RecordingSegment& segment) {
  record_state(document, enabled, segment);
}

void toggle_enabled_in(EditDocument& document, const RecordingSegment& segment, const RecordingManifest& manifest,
                       const RecordingIndexMap& recordings, const UuidMaker& make_id) {
  // Read before record_state changes the entry; the branches below depend on the old state.
  const bool was_enabled = is_segment_enabled(document, segment);
  record_state(document, !was_enabled, segment);
  // Without a clip list, materialized_clips derives the clips from the enabled state, so the entry
  // alone is enough.
  if (!document.clips) return;
  std::vector<EditClip>& clips = *document.clips;

  if (was_enabled) {
    // Several clips may use the same segment, and all of them go.
    std::erase_if(clips, [&](const EditClip& c) { return c.segment_index == segment.index; });
    return;
  }
  if (std::any_of(clips.begin(), clips.end(), [&](const EditClip& c) { return c.segment_index == segment.index; }))
    return;
  const double length = EditorTimelineBuilder::aligned_duration(segment);
  // Written as a negation so that a length that is not a number is turned away too. The enabled
  // state has already been recorded by then.
  if (!(length > 0)) return;

  const auto recording = recordings.find(segment.index);
  EditClip clip{make_id(), segment.index, recording == recordings.end() ? 0 : recording->second, 0, length, 1.0};

  std::vector<std::int64_t> order;
  for (const RecordingSegment& s : ordered_segments(document, manifest)) order.push_back(s.index);
  const auto positions = positions_of(order);
  const std::size_t place = position_or_unknown(positions, segment.index);
  // Clips may be in any order, so the new one goes before the first clip that belongs later:
  // adding segment 1 to clips {2, 0} gives {1, 2, 0}. Clips of unknown segments count as later. If
  // the segment itself is not in the manifest, nothing ranks after it and the clip goes to the
  // end.
  const auto before = std::find_if(clips.begin(), clips.end(), [&](const EditClip& c) {
    return position_or_unknown(positions, c.segment_index) > place;
  });
  clips.insert(before, std::move(clip));
}

std::vector<EditClip> arranged_by_take(const EditDocument& document, const std::vector<EditClip>& clips,
                                       const RecordingManifest& manifest) {
  std::vector<EditClip> out = clips;
  const std::vector<std::int64_t> takes = sanitized_take_order(document.take_order, manifest);
  if (takes.size() < 2) return out;
  std::map<std::int64_t, std::int64_t> take_of;
  for (const RecordingSegment& segment : manifest.segments) take_of[segment.index] = segment.take;
  const auto positions = positions_of(takes);
  const auto rank = [&](const EditClip& c) {
    const auto take = take_of.find(c.segment_index);
    return take == take_of.end() ? kUnknown : position_or_unknown(positions, take->second);
  };
  // Only takes are compared. Within a take the clips keep the order of the list, unlike
  // ordered_segments, which falls back to the index.
  std::stable_sort(out.begin(), out.end(), [&](const EditClip& a, const EditClip& b) { return rank(a) < rank(b); });
  return out;
}

Uuid materialized_clip_id(std::int64_t segment_index) {
  std::array<std::uint8_t, 16> bytes{'S', 'V', 'C', 'L', 'I', 'P', 0, 0};
  // Two's complement, most significant byte first.
  const auto bits = static_cast<std::uint64_t>(segment_index);
  // The shift runs from 56 down to 0. Index 1 ends in a single 01 byte, and index -1 fills all
  // eight bytes with FF.
  for (std::size_t i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  return Uuid::from_bytes(bytes);
}

std::vector<EditClip> materialized_clips(const EditDocument& document, const RecordingManifest& manifest,
                                         const RecordingIndexMap& recordings) {
  // The enabled entries are not consulted here; toggle_enabled_in keeps a listed cut in step with
  // them.
  if (document.clips) return arranged_by_take(document, *document.clips, manifest);
  std::vector<EditClip> out;
  // Ordering comes before filtering, and enabled_segments keeps the order it is given, so the
  // clips come out in playing order.
  for (const RecordingSegment& segment : enabled_segments(document, ordered_segments(document, manifest))) {
    const double length = EditorTimelineBuilder::aligned_duration(segment);
    if (!(length > 0)) continue;
    const auto recording = recordings.find(segment.index);
    out.push_back(EditClip{materialized_clip_id(segment.index), segment.index,
                           recording == recordings.end() ? 0 : recording->second, 0, length, 1.0});
  }
  return out;
}

std::vector<EditZoom> sanitized_zooms(const EditDocument& document, const RecordingManifest& manifest) {
  return fitted_regions(document.zooms, manifest);
}

std::vector<EditLayoutRegion> sanitized_layouts(const EditDocument& document, const RecordingManifest& manifest) {
  return fitted_regions(document.layouts, manifest);
}

}  // namespace corvelin::format
