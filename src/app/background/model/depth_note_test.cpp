/*
 * Runs depth_note on one small project with clips at chosen times and matte maps that differ from
 * case to case. The clips' times decide which takes lie under them, and the maps decide which
 * sentence wins. The project also holds clips that must not count: a screen take and a media id
 * without an item.
 */
#include "app/background/model/depth_note.h"

#include <gtest/gtest.h>

#include "core/model/project.h"

namespace corvelin::app::background {
namespace {

using M = MatteState;

// Start and length are in seconds, and the depth is in front unless a case says otherwise.
Clip clip_at(ClipContent content, double start, double length, Depth depth = Depth::front) {
  Clip clip = Clip::create(std::move(content), Time::from_seconds(start), Time::from_seconds(length));
  clip.depth = depth;
  return clip;
}

// Camera takes "cam1" (0-10 s) and "cam2" (10-20 s) on one track, a screen take under both on another.
Project project() {
  Project p = Project::create("Depth");
  p.media = {MediaItem::with_id("cam1", "a.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("cam2", "b.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("scr", "s.mov", MediaKind::video, MediaRole::screen)};
  Track screen;
  // Lies under every clip tested, so counting it would change the notes; its role keeps it out.
  screen.clips = {clip_at(ClipContent::media("scr"), 0, 30)};
  Track camera;
  // "cam1" comes back at 20-25 s, and "missing" has no item in the project although it spans the
  // whole time.
  camera.clips = {clip_at(ClipContent::media("cam1"), 0, 10), clip_at(ClipContent::media("cam2"), 10, 10),
                  clip_at(ClipContent::media("cam1"), 20, 5), clip_at(ClipContent::media("missing"), 0, 30)};
  p.videoTracks = {screen, camera};
  return p;
}

TEST(DepthNotes, WhyAClipSetBehindDrawsInFront) {
  const Project p = project();
  // Covers 8-12 s, across the change from "cam1" to "cam2" at 10 s, so both takes' states compete.
  const Clip behind_both = clip_at(ClipContent::solid({1, 0, 0, 1}), 8, 4, Depth::behindSubject);
  // Covers 2-5 s, over "cam1" alone, and uses the other depth that counts as behind.
  const Clip behind_first = clip_at(ClipContent::solid({1, 0, 0, 1}), 2, 3, Depth::background);
  const Clip after_all = clip_at(ClipContent::solid({1, 0, 0, 1}), 25, 5, Depth::behindSubject);
  // The same time as behind_first, so only the depth explains why it gets no note.
  const Clip in_front = clip_at(ClipContent::solid({1, 0, 0, 1}), 2, 3);
  const std::string until = "Until it's ready, this draws in front of you.";
  // Points to the clips above, which live as long as the cases. Where a map leaves out "cam2",
  // that take has no state and ranks below a failed one.
  struct Case {
    const Clip* clip;
    std::map<std::string, M> mattes;
    std::optional<DepthNote> note;
  } cases[] = {
      {&in_front, {}, std::nullopt},
      // Touching the last camera clip's end is no overlap.
      {&after_all, {}, DepthNote{"There's no camera take under it, so it draws in front of you.", false}},
      {&behind_first, {}, DepthNote{"The matte for this take hasn't started yet. " + until, false}},
      {&behind_first, {{"cam1", M{M::Made{}}}}, std::nullopt},
      {&behind_first, {{"cam1", M{M::BuiltIn{}}}}, std::nullopt},
      // The one in progress wins over the waiting one, wherever it lies.
      {&behind_both,
       {{"cam1", M{M::Waiting{}}}, {"cam2", M{M::Making{30, true}}}},
       DepthNote{"Making the matte for this take (30 %). " + until, false}},
      {&behind_both,
       {{"cam1", M{M::Failed{"disk full."}}}, {"cam2", M{M::Waiting{}}}},
       DepthNote{"The matte for this take is waiting its turn. " + until, false}},
      {&behind_both,
       {{"cam1", M{M::Failed{"disk full."}}}, {"cam2", M{M::NeedsModel{}}}},
       DepthNote{"Needs the matte model, a small download. Until it's here, this draws in front of you.", true}},
      {&behind_both,
       {{"cam1", M{M::Failed{"disk full."}}}},
       DepthNote{"The matte for this take couldn't be made: disk full. So this draws in front of you.", false}},
      // Either take drawn is enough.
      {&behind_both, {{"cam1", M{M::NeedsModel{}}}, {"cam2", M{M::Made{}}}}, std::nullopt},
  };
  // Prints the expected sentence on a mismatch, or "-" where no note was expected.
  for (const Case& c : cases) EXPECT_EQ(depth_note(p, *c.clip, c.mattes), c.note) << (c.note ? c.note->text : "-");
}

}  // namespace
}  // namespace corvelin::app::background
