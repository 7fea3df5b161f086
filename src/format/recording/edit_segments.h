#pragma once
// How an edit document meets a recording manifest: which segments are in the cut, in which order the
// takes and segments play, which clips the cut is made of and which zoom and layout regions still fit
// their segments; and the two changes this system makes to a document of the earlier editor (switching
// a segment on or off, storing a take order).
//
// Shared rules: a segment is enabled when the document has an entry for its index saying so, or when
// it has none and the segment's status is "good". Maps built from lists keep the last of equal keys;
// every sort is stable and puts what it cannot place after everything it can.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "format/edit/edit_document.h"
#include "format/recording/recording_manifest.h"

namespace corvelin::format {

// Segment index -> the index of the package recording that holds it; missing entries mean 0.
using RecordingIndexMap = std::map<std::int64_t, std::int64_t>;

// The takes in the order their first segment appears when the segments are sorted by index.
std::vector<std::int64_t> manifest_take_order(const RecordingManifest& manifest);

// `order` with unknown and repeated takes dropped and the manifest's missing takes appended in the
// manifest's order; the manifest's order when there is no order.
std::vector<std::int64_t> sanitized_take_order(const std::optional<std::vector<std::int64_t>>& order,
                                               const RecordingManifest& manifest);

// Stores `order` sanitised, or no order at all when that is just the manifest's own.
void set_take_order(EditDocument& document, const std::vector<std::int64_t>& order, const RecordingManifest& manifest);

// The manifest's segments by the document's take order (with two or more takes), then by index.
std::vector<RecordingSegment> ordered_segments(const EditDocument& document, const RecordingManifest& manifest);

bool is_segment_enabled(const EditDocument& document, const RecordingSegment& segment);

// The enabled segments, in the order given.
std::vector<RecordingSegment> enabled_segments(const EditDocument& document,
                                               const std::vector<RecordingSegment>& segments);

// Records a segment's state, keeping an entry only when it differs from the segment's default.
void set_enabled(EditDocument& document, bool enabled, const RecordingSegment& segment);

// Flips a segment's state. When the document lists its clips, switching off removes the segment's clips
// and switching on adds one clip over the whole segment (unless it already has one or has no length)
// at its place in the segment order; the new clip's id comes from `make_id`.
void toggle_enabled_in(EditDocument& document, const RecordingSegment& segment, const RecordingManifest& manifest,
                       const RecordingIndexMap& recordings, const UuidMaker& make_id = Uuid::new_v4);

// The clips sorted by the take order of their segments (with two or more takes); clips of unknown
// segments or takes last.
std::vector<EditClip> arranged_by_take(const EditDocument& document, const std::vector<EditClip>& clips,
                                       const RecordingManifest& manifest);

// The cut in playing order: the document's own clips when it lists them (an empty list included),
// otherwise one whole clip per enabled segment with a length, its id derived from the segment index so
// that every call agrees.
std::vector<EditClip> materialized_clips(const EditDocument& document, const RecordingManifest& manifest,
                                         const RecordingIndexMap& recordings);

// The id of the clip made from a whole segment: "SVCLIP", two zero bytes, the index big-endian.
Uuid materialized_clip_id(std::int64_t segment_index);

// The document's zooms and layout regions whose segments exist, fitted to them and sorted.
std::vector<EditZoom> sanitized_zooms(const EditDocument& document, const RecordingManifest& manifest);
std::vector<EditLayoutRegion> sanitized_layouts(const EditDocument& document, const RecordingManifest& manifest);

// Sorts regions by segment index, then by start, stably. A start that is not a number is never less
// than another; to keep the order well defined such starts go after the numbers of their segment.
template <class Region>
void sort_regions_by_segment_then_start(std::vector<Region>& regions) {
  std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
    if (a.segment_index != b.segment_index) return a.segment_index < b.segment_index;
    if (std::isnan(a.start) || std::isnan(b.start)) return !std::isnan(a.start) && std::isnan(b.start);
    return a.start < b.start;
  });
}

}  // namespace corvelin::format
