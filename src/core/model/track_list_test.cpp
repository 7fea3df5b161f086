/*
 * Checks that copies of a project share their tracks until one is edited, and that the edit stays
 * on its own side. Two measures work together: the project's JSON text shows whether a value
 * leaked, and a count of tracks shared by pointer shows how much was copied. A table of edits runs
 * through both, and a second test covers comparison, resizing and the round trip through JSON.
 */
#include "core/model/track_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Two video, two audio and two look tracks, six in all; the expected counts of shared tracks below
// start from that six.
Project every_kind() {
  return timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 2), media_clip("s2", 2, 2)}),
      video("v2", "Camera", RippleMode::cut, {media_clip("c1", 0, 4)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("m1", 0, 4)}),
      audio("a2", "Music", RippleMode::follow),
      layout_track("lay", RippleMode::follow, {region_clip("r1", 0, 4)}),
      zoom_track("zm", RippleMode::cut, {zoom_clip("z1", 1, 2)}),
  });
}

// How many tracks of `copy` are the very tracks of `original` (same list, same place).
int shared_tracks(const Project& copy, const Project& original) {
  int n = 0;
  // Layout and zoom tracks sit in one list, so naming zoom here as well would count the look
  // tracks twice.
  for (TrackKind kind : {TrackKind::video, TrackKind::audio, TrackKind::layout}) {
    const TrackList& a = copy.tracks_of_kind(kind);
    const TrackList& b = original.tracks_of_kind(kind);
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a.shares(i, b, i) ? 1 : 0;
  }
  return n;
}

TEST(TrackList, AnEditOnACopyNeverShowsInTheOriginal) {
  using Edit = void (*)(Project&);
  struct Case {
    const char* name;
    TrackKind kind;
    Edit edit;
    int shared_after;  // of the six tracks
  };
  // An edit in place costs one shared track, leaving 5. Removing or inserting at the front copies
  // nothing, but it shifts both video tracks to other indexes, so neither pairs up and 4 remain.
  const Case cases[] = {
      {"video: rename by index", TrackKind::video, [](Project& p) { p.videoTracks[1].name = "Face"; }, 5},
      {"video: clip moved through front()", TrackKind::video,
       [](Project& p) { p.videoTracks.front().clips[0].start = sec(1); }, 5},
      {"video: track removed", TrackKind::video, [](Project& p) { p.videoTracks.erase(p.videoTracks.begin()); }, 4},
      {"video: track put first", TrackKind::video,
       [](Project& p) { p.videoTracks.insert(p.videoTracks.begin(), video("v0", "B-roll", RippleMode::follow)); }, 4},
      {"audio: muted through at_mut", TrackKind::audio,
       [](Project& p) {
         p.at_mut(TrackLocation{TrackKind::audio, 0})->muted = true;
       },
       5},
      {"audio: clip added through back()", TrackKind::audio,
       [](Project& p) { p.audioTracks.back().clips.push_back(media_clip("m2", 0, 1)); }, 5},
      {"audio: written through a mutable iterator", TrackKind::audio,
       [](Project& p) { std::prev(p.audioTracks.end())->solo = true; }, 5},
      {"audio: every track through a loop", TrackKind::audio,
       [](Project& p) {
         // Dereferencing the mutable iterator gives the copy its own track at each step, so both
         // audio tracks stop being shared.
         for (Track& t : p.audioTracks) t.locked = true;
       },
       4},
      {"layout: region moved", TrackKind::layout, [](Project& p) { p.lookTracks[0].clips[0].duration = sec(3); }, 5},
      {"layout: through tracks_of_kind", TrackKind::layout,
       [](Project& p) { p.tracks_of_kind(TrackKind::layout).at(0).hidden = true; }, 5},
      {"zoom: region removed", TrackKind::zoom, [](Project& p) { p.lookTracks[1].clips.clear(); }, 5},
      {"zoom: swapped with the layout track", TrackKind::zoom,
       [](Project& p) { std::swap(p.lookTracks[0], p.lookTracks[1]); }, 4},
  };
  for (const Case& c : cases) {
    const auto original = std::make_shared<const Project>(every_kind());
    // The text is taken before the edit because a write leaking into a shared track would change
    // both projects alike, and comparing them with each other would not show it.
    const std::string before = to_compact(to_json(*original));

    Project copy = *original;
    EXPECT_EQ(copy, *original) << c.name;
    EXPECT_EQ(shared_tracks(copy, *original), 6) << c.name;

    c.edit(copy);
    EXPECT_NE(copy, *original) << c.name;
    EXPECT_EQ(to_compact(to_json(*original)), before) << c.name;
    EXPECT_EQ(shared_tracks(copy, *original), c.shared_after) << c.name;

    // Again from the other side: the original edited, a copy taken before it unchanged.
    Project original_edited = *original;
    // This copy has to exist before the edit, since it stands for the side that must not change.
    const Project kept = original_edited;
    c.edit(original_edited);
    EXPECT_EQ(to_compact(to_json(kept)), before) << c.name;
    EXPECT_EQ(original_edited, copy) << c.name;

    // A track edited in place when no other project holds it: no copy is made.
    Project alone = every_kind();
    // The address is read through const access, so the rename is the only step that could replace
    // the track. A replacement is allocated while the old track still lives, so its address would
    // differ.
    const Track* first = &std::as_const(alone).tracks_of_kind(c.kind)[0];
    alone.tracks_of_kind(c.kind)[0].name = "Own";
    EXPECT_EQ(&std::as_const(alone).tracks_of_kind(c.kind)[0], first) << c.name;
  }
}

TEST(TrackList, ComparesTrackByTrackAndReadsAsAVector) {
  const Project p = every_kind();
  Project same = every_kind();  // equal tracks, none shared
  // With no pointer in common, equality here has to come from comparing the tracks' contents.
  EXPECT_EQ(same, p);
  same.audioTracks[1].clips.push_back(media_clip("m9", 5, 1));
  EXPECT_NE(same, p);

  Project shorter = p;
  shorter.videoTracks.pop_back();
  EXPECT_NE(shorter, p);
  EXPECT_EQ(p.videoTracks.size(), 2u);
  Project grown = p;
  // Growing adds a default track and shrinking drops pointers; neither touches track 0, which is
  // why it is still shared with p afterwards.
  grown.videoTracks.resize(3);
  EXPECT_EQ(grown.videoTracks[2], Track{});
  grown.videoTracks.resize(1);
  EXPECT_TRUE(grown.videoTracks.shares(0, p.videoTracks, 0));
  EXPECT_EQ(p.videoTracks.size(), 2u);

  const std::string text = to_compact(to_json(p));
  auto read = from_json<Project>(to_json(p));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, p);
  EXPECT_EQ(to_compact(to_json(*read)), text);
}

}  // namespace
}  // namespace corvelin
