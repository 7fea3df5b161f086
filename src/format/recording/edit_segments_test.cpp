/*
 * Exercises the take order, segment order, enabled state, clip and region functions on small
 * hand-built manifests. Helpers build segments, manifests and clips with plain defaults, and
 * others reduce results to lists of segment indices, so an expected order reads as a short list.
 * New ids come from a fixed maker, which lets whole clips be compared. Several tests reuse one
 * document from step to step, so the order of their statements matters.
 */
#include "format/recording/edit_segments.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::format {
namespace {

using Ints = std::vector<std::int64_t>;
constexpr double kSegmentsNaN = std::numeric_limits<double>::quiet_NaN();
// Stands for any newly made id, so a clip added by a toggle can be recognised and compared as a
// whole.
const Uuid kFresh = *Uuid::parse("00000000-0000-4000-8000-0000000000BB");
const UuidMaker kFreshId = [] { return kFresh; };

// Source durations are not filled in, so the length used for clips and regions is simply the
// duration given here.
RecordingSegment segment(std::int64_t index, std::int64_t take,
                         RecordingSegmentStatus status = RecordingSegmentStatus::good, double duration = 10) {
  RecordingSegment s;
  s.index = index;
  s.take = take;
  s.status = status;
  s.duration = duration;
  return s;
}

// Only the segments vary between tests; the other fields just complete the structure.
RecordingManifest manifest_of(std::vector<RecordingSegment> segments) {
  RecordingSession session{
      kFresh, "", Date{}, std::nullopt, {}, {}, RecordingCodec::hevc, "", RecordingSessionShape::camera};
  return RecordingManifest{1, std::move(session), {}, {}, std::move(segments), {}, std::nullopt, std::nullopt};
}

// Clips share one id unless another is given, so the tests tell them apart by segment index. Each
// runs from 0 to 1 at speed 1.
EditClip clip(std::int64_t segment_index, std::string_view id = "00000000-0000-4000-8000-000000000001") {
  return EditClip{*Uuid::parse(id), segment_index, 0, 0, 1, 1};
}

Ints indices(const std::vector<RecordingSegment>& segments) {
  Ints out;
  for (const auto& s : segments) out.push_back(s.index);
  return out;
}

Ints clip_segments(const std::vector<EditClip>& clips) {
  Ints out;
  for (const auto& c : clips) out.push_back(c.segment_index);
  return out;
}

// Segments (index 2, take 5), (index 0, take 3), (index 1, take 5).
const RecordingManifest kTwoTakes = manifest_of({segment(2, 5), segment(0, 3), segment(1, 5)});

TEST(EditSegments, TakeOrderComesFromTheManifestAndIsSanitised) {
  EXPECT_EQ(manifest_take_order(kTwoTakes), (Ints{3, 5}));
  EXPECT_EQ(manifest_take_order(manifest_of({})), Ints{});
  // The unknown 9 and the second 5 are dropped, then the missing 3 is appended.
  EXPECT_EQ(sanitized_take_order(Ints{5, 9, 5}, kTwoTakes), (Ints{5, 3}));
  EXPECT_EQ(sanitized_take_order(std::nullopt, kTwoTakes), (Ints{3, 5}));
  EXPECT_EQ(sanitized_take_order(Ints{}, kTwoTakes), (Ints{3, 5}));
}

TEST(EditSegments, SetTakeOrderStoresOnlyADifferentOrder) {
  EditDocument d;
  set_take_order(d, {5}, kTwoTakes);
  // Storing only take 5 still yields a full order, because take 3 is added behind it.
  EXPECT_EQ(d.take_order, (Ints{5, 3}));
  set_take_order(d, {3, 5}, kTwoTakes);
  EXPECT_EQ(d.take_order, std::nullopt);
  set_take_order(d, {7, 3}, kTwoTakes);  // sanitises to the manifest's own order
  EXPECT_EQ(d.take_order, std::nullopt);
}

TEST(EditSegments, OrderedSegmentsFollowTheTakeOrder) {
  EditDocument d;
  EXPECT_EQ(indices(ordered_segments(d, kTwoTakes)), (Ints{0, 1, 2}));
  d.take_order = Ints{5, 3};
  // Take 5 now comes first with its segments 1 and 2 by index, followed by segment 0 of take 3.
  EXPECT_EQ(indices(ordered_segments(d, kTwoTakes)), (Ints{1, 2, 0}));
  // One take: by index alone, whatever the stored order says.
  const RecordingManifest one_take = manifest_of({segment(4, 1), segment(2, 1), segment(3, 1)});
  EXPECT_EQ(indices(ordered_segments(d, one_take)), (Ints{2, 3, 4}));
}

TEST(EditSegments, EnabledStateFollowsStatusUnlessOverridden) {
  const RecordingSegment good = segment(1, 1);
  const RecordingSegment rejected = segment(2, 1, RecordingSegmentStatus::rejected);
  EditDocument d;
  EXPECT_EQ(indices(enabled_segments(d, {good, rejected})), (Ints{1}));

  set_enabled(d, false, good);
  set_enabled(d, true, rejected);
  // Both states differ from their defaults, so both need an entry; setting them back below must
  // leave the map empty.
  EXPECT_EQ(d.segment_enabled, (std::map<std::int64_t, bool>{{1, false}, {2, true}}));
  EXPECT_EQ(indices(enabled_segments(d, {good, rejected})), (Ints{2}));
  set_enabled(d, true, good);
  set_enabled(d, false, rejected);
  EXPECT_TRUE(d.segment_enabled.empty());
}

TEST(EditSegments, ToggleTwiceRestoresTheStateAndDropsRedundantEntries) {
  const RecordingSegment good = segment(1, 1);
  EditDocument d;
  toggle_enabled_in(d, good, kTwoTakes, {}, kFreshId);
  EXPECT_EQ(d.segment_enabled, (std::map<std::int64_t, bool>{{1, false}}));
  toggle_enabled_in(d, good, kTwoTakes, {}, kFreshId);
  EXPECT_TRUE(d.segment_enabled.empty());
  EXPECT_EQ(d.clips, std::nullopt);  // without a clip list only the map changes

  // The first toggle overwrites this entry with false, and the second removes it instead of
  // writing true again.
  d.segment_enabled[1] = true;  // an entry equal to the default
  toggle_enabled_in(d, good, kTwoTakes, {}, kFreshId);
  toggle_enabled_in(d, good, kTwoTakes, {}, kFreshId);
  EXPECT_TRUE(d.segment_enabled.empty());
}

TEST(EditSegments, ToggleKeepsClipsInStep) {
  const RecordingManifest m =
      manifest_of({segment(0, 1), segment(1, 1, RecordingSegmentStatus::rejected, 7.5), segment(2, 1)});
  // Refers into the manifest above, which must stay alive and unchanged while the cases run.
  const RecordingSegment& rejected = m.segments[1];
  struct Case {
    Ints before;
    Ints after;
  };
  // Segment 1 has place 1 in the order 0, 1, 2. With clips {0, 0} nothing belongs after it, so it
  // is appended; with {9, 0} the unknown 9 ranks last and the new clip goes before it.
  const Case cases[] = {
      {{0, 2}, {0, 1, 2}}, {{2, 0}, {1, 2, 0}},                       // goes before the first clip placed after it
      {{0, 0}, {0, 0, 1}}, {{}, {1}},           {{9, 0}, {1, 9, 0}},  // a clip of an unknown segment counts as last
  };
  for (const Case& c : cases) {
    EditDocument d;
    d.clips.emplace();
    for (auto s : c.before) d.clips->push_back(clip(s));
    toggle_enabled_in(d, rejected, m, {{1, 4}}, kFreshId);
    EXPECT_EQ(d.segment_enabled, (std::map<std::int64_t, bool>{{1, true}}));
    // A fatal check, because the clip searched for next is dereferenced and must exist.
    ASSERT_EQ(clip_segments(*d.clips), c.after);
    const auto added = std::find_if(d.clips->begin(), d.clips->end(), [](auto& x) { return x.segment_index == 1; });
    // The recording index 4 comes from the map passed in, and the clip covers the segment's whole
    // 7.5 s at normal speed.
    EXPECT_EQ(*added, (EditClip{kFresh, 1, 4, 0, 7.5, 1}));

    // Back off: every clip of the segment goes, the others stay in order.
    d.clips->push_back(clip(1));
    // Switching off only removes clips, so the empty recording map plays no part. The entry goes
    // as well, since off is the default for a rejected segment.
    toggle_enabled_in(d, rejected, m, {}, kFreshId);
    EXPECT_TRUE(d.segment_enabled.empty());
    EXPECT_EQ(clip_segments(*d.clips), c.before);
  }

  // A segment that already has a clip, or has no length, gets none.
  EditDocument d;
  d.clips = std::vector<EditClip>{clip(1)};
  toggle_enabled_in(d, rejected, m, {}, kFreshId);
  EXPECT_EQ(clip_segments(*d.clips), (Ints{1}));
  EditDocument empty;
  empty.clips.emplace();
  // Segment 5 is not in the manifest, but its zero length ends the call before its place is looked
  // up. The state is recorded all the same.
  toggle_enabled_in(empty, segment(5, 1, RecordingSegmentStatus::rejected, 0), m, {}, kFreshId);
  EXPECT_EQ(empty.segment_enabled, (std::map<std::int64_t, bool>{{5, true}}));
  EXPECT_TRUE(empty.clips->empty());
}

TEST(EditSegments, ArrangedByTakePutsUnknownSegmentsLast) {
  const std::vector<EditClip> clips = {clip(7), clip(0), clip(2), clip(1)};
  EditDocument d;
  // Take 3 puts segment 0 first. Segments 2 and 1 share take 5 and keep the order of the list, not
  // that of their indices.
  EXPECT_EQ(clip_segments(arranged_by_take(d, clips, kTwoTakes)), (Ints{0, 2, 1, 7}));
  d.take_order = Ints{5, 3};
  EXPECT_EQ(clip_segments(arranged_by_take(d, clips, kTwoTakes)), (Ints{2, 1, 0, 7}));
  // Fewer than two takes: the clips keep their order.
  EXPECT_EQ(clip_segments(arranged_by_take(d, clips, manifest_of({segment(0, 1)}))), (Ints{7, 0, 2, 1}));
}

TEST(EditSegments, MaterializedClipsAreStableAndOnlyForEnabledSegments) {
  // Segment 3 is rejected and segment 4 has no length, so neither becomes a clip. Segment -1 leads
  // because its take is reached first by index.
  const RecordingManifest m =
      manifest_of({segment(1, 2), segment(-1, 1), segment(3, 2, RecordingSegmentStatus::rejected),
                   segment(4, 2, RecordingSegmentStatus::good, 0)});
  EditDocument d;
  const auto clips = materialized_clips(d, m, {{1, 6}});
  ASSERT_EQ(clip_segments(clips), (Ints{-1, 1}));
  // Index -1 fills the last eight bytes with FF, so negative indices get ids of their own.
  EXPECT_EQ(clips[0].id.text(), "5356434C-4950-0000-FFFF-FFFFFFFFFFFF");
  EXPECT_EQ(clips[1], (EditClip{*Uuid::parse("5356434C-4950-0000-0000-000000000001"), 1, 6, 0, 10, 1}));
  EXPECT_EQ(materialized_clips(d, m, {{1, 6}}), clips);
  // The smallest index has only its top bit set, which shows as 80 in the first index byte.
  EXPECT_EQ(materialized_clip_id(std::numeric_limits<std::int64_t>::min()).text(),
            "5356434C-4950-0000-8000-000000000000");

  d.segment_enabled = {{1, false}, {-1, false}};
  EXPECT_TRUE(materialized_clips(d, m, {}).empty());
  // A listed clip list wins, even empty, and the enabled map is not consulted.
  d.clips = std::vector<EditClip>{};
  EXPECT_TRUE(materialized_clips(d, m, {}).empty());
  d.clips = std::vector<EditClip>{clip(1), clip(-1)};
  d.take_order = Ints{2, 1};
  // Both segments are still switched off, yet their clips remain. Without the stored take order,
  // take 1 would lead and give {-1, 1}.
  EXPECT_EQ(clip_segments(materialized_clips(d, m, {})), (Ints{1, -1}));
}

TEST(EditSegments, RegionsAreFittedToTheirSegmentsAndSorted) {
  const RecordingManifest m = manifest_of({segment(1, 1), segment(2, 1, RecordingSegmentStatus::good, 3)});
  const auto zoom = [](std::int64_t s, double start, double end) { return EditZoom::create(s, start, end, kFreshId); };
  EditDocument d;
  EXPECT_TRUE(sanitized_zooms(d, m).empty());
  // The zoom on segment 9 has no segment, and the one from 2.9 to 3 does not survive fitting,
  // which leaves three. Those of segment 1 are listed out of order to show the sorting.
  d.zooms = std::vector<EditZoom>{zoom(2, 1, 9), zoom(1, 5, 6), zoom(9, 0, 4), zoom(1, 2, 3), zoom(2, 2.9, 3)};
  const auto zooms = sanitized_zooms(d, m);
  ASSERT_EQ(zooms.size(), 3u);
  // The expected values use the region's own fitting, so this test covers the choice of length and
  // the order, not the rules of fitting.
  EXPECT_EQ(zooms[0], *zoom(1, 2, 3).sanitized(10));
  EXPECT_EQ(zooms[1], *zoom(1, 5, 6).sanitized(10));
  EXPECT_EQ(zooms[2], *zoom(2, 1, 9).sanitized(3));  // clipped to the 3 s segment
  EXPECT_EQ(zooms[2].end, 3);

  EditLayoutRegion region{.id = kFresh, .segment_index = 1, .start = 4, .end = 20};
  EditLayoutRegion gone{.id = kFresh, .segment_index = 3, .start = 0, .end = 2};
  d.layouts = std::vector<EditLayoutRegion>{gone, region};
  const auto layouts = sanitized_layouts(d, m);
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0], *region.sanitized(10));
}

TEST(EditSegments, RegionSortIsStableWithUnorderedStartsLast) {
  // Has just the two fields the sort reads, plus a tag for the original place, so that equal
  // regions can be told apart.
  struct R {
    std::int64_t segment_index;
    double start;
    int tag;
  };
  std::vector<R> regions = {{2, 1, 0}, {1, 5, 1}, {1, kSegmentsNaN, 2}, {1, 2, 3}, {1, 2, 4}, {0, kSegmentsNaN, 5}};
  sort_regions_by_segment_then_start(regions);
  std::vector<int> tags;
  for (const auto& r : regions) tags.push_back(r.tag);
  // Tag 5 leads because the segment index is compared before the start, even when that is not a
  // number. In segment 1, tags 3 and 4 tie at 2 and keep their order, then come 5 and the NaN.
  EXPECT_EQ(tags, (std::vector<int>{5, 3, 4, 1, 2, 0}));
}

}  // namespace
}  // namespace corvelin::format
