/*
 * Runs the insert command on a small three-track project and checks the resulting tracks, ids and
 * error texts. Templates are put together from `part`, `named` and `between`, and `base` supplies
 * a fresh project for each case. Ids come from seeded contexts, so a second context with the same
 * seed can replay the draws in the same order and predict them; changing the order in which the
 * command draws ids breaks these tests. The last test goes through the coordinator, where the
 * committed result is validated as a whole.
 */
#include "core/graphics/insert_template.h"

#include <gtest/gtest.h>

#include "core/coordinator/project_coordinator.h"
#include "core/dispatch/testing/clip_edit_fixture.h"
#include "core/model/clip_content.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// The clip comes with an id and a link group of its own, which the insert has to replace. The
// expected starts follow from `offset`, not from the 99.
TemplateClip part(std::string track, double offset, double duration, TrackKind kind = TrackKind::video) {
  TemplateClip c;
  c.clip = clip_of("clip_template", 99, duration);
  c.clip.linkGroup = "lnk_template";
  c.track = std::move(track);
  c.track_kind = kind;
  c.offset = sec(offset);
  return c;
}

// The duration is always 3 seconds, whatever the clips cover, so that insert mode can show which
// of the two it opens.
Template named(std::vector<TemplateClip> clips, std::vector<TemplateTransition> transitions = {}) {
  Template t;
  t.id = "promo";
  t.duration = sec(3);
  t.clips = std::move(clips);
  t.transitions = std::move(transitions);
  return t;
}

// The numbers are positions in the template's clip list, counted from 0; an empty end makes a
// one-sided transition.
TemplateTransition between(std::optional<std::int64_t> from, std::optional<std::int64_t> to,
                           std::optional<std::int64_t> sound = std::nullopt) {
  return TemplateTransition{.from = from, .to = to, .sound = sound, .duration = sec(0.5)};
}

// The first track has two clips that meet at 10 seconds, which gives the tests a cut to hit; the
// other two tracks are empty.
Project base() {
  return playable(timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 10), media_clip("b", 10, 10)}),
                            video("v2", "Text", RippleMode::follow), audio("a1", "SFX", RippleMode::follow)}));
}

// Leaving out the mode selects placing, which refuses occupied space.
std::string insert(Project& p, Template t, double at, std::optional<InsertMode> mode = std::nullopt) {
  EditContext context = EditContext::seeded(3);
  return run(p, InsertTemplateArgs{.template_name = std::move(t), .at = sec(at), .mode = mode}, context);
}

TEST(InsertTemplate, PlacesFilledClipsAsOneGroup) {
  Project p = base();
  // Two spellings of one existing track, listed out of time order, and a track name that has to be
  // created.
  Template t = named({part("text", 1, 2), part("Text", 0, 1), part("Lower thirds", 0.5, 1)});
  TextContent title;
  title.text = "{{who}}";
  t.clips[1].clip.content = ClipContent::text(title);
  // This clip already carries the tag the insert adds, so it must not end up with it twice.
  t.clips[1].clip.tags = {"template:promo"};
  EditContext context = EditContext::seeded(7);
  ASSERT_EQ(run(p, InsertTemplateArgs{.template_name = t, .at = sec(4), .values = {{{"who", "Ada"}}}}, context), "ok");

  // Draws: the link group, then per clip its track when made and its clip id.
  EditContext replay = EditContext::seeded(7);
  const std::string group = replay.make_id("lnk"), first = replay.make_id("clip"), second = replay.make_id("clip"),
                    made_track = replay.make_id("trk"), third = replay.make_id("clip");
  const Track& text = *p.track("v2");
  // Inserted at 4, the first clip has offset 1 and the second offset 0, so they appear in time
  // order, not in template order.
  EXPECT_EQ(spans(text), second + " 4-5, " + first + " 5-7");  // found by name whatever its case
  const Track& lower = p.videoTracks.back();
  EXPECT_EQ(lower.id, made_track);
  EXPECT_EQ(lower.name, "Lower thirds");
  EXPECT_EQ(spans(lower), third + " 4.5-5.5");
  for (const Clip* c : {&text.clips[0], &text.clips[1], &lower.clips[0]}) {
    EXPECT_EQ(c->linkGroup, group);
    EXPECT_EQ(c->tags, (std::vector<std::string>{"template:promo"}));
  }
  EXPECT_EQ(std::get<TextContent>(text.clips[0].content.value).text, "Ada");
  // The track comes first because it is made while the clips are being built; the clip ids are
  // recorded when the clips are added.
  EXPECT_EQ(context.created_ids, (std::vector<std::string>{made_track, first, second, third}));

  // One clip: no link group.
  Project single = base();
  ASSERT_EQ(insert(single, named({part("Text", 0, 1)}), 0), "ok");
  EXPECT_FALSE(single.track("v2")->clips[0].linkGroup);
}

TEST(InsertTemplate, Refusals) {
  struct Case {
    Template t;
    double at;
    std::optional<InsertMode> mode;
    std::string expected;
  };
  // Kept apart from the table because it needs a project with a locked track.
  Template locked = named({part("Screen", 0, 1)});
  // Each case is valid up to the point it tests. The overlapping clip runs from 9 to 11, and the
  // clip on "Screen" in the transition case starts at 30, past everything on that track, so that
  // it is not refused for lack of room.
  const Case cases[] = {
      {named({part("Text", 0, 1)}), -0.001, std::nullopt, "Invalid edit: templates can't start before 0"},
      {named({}), 0, std::nullopt, "Invalid edit: template promo has no clips"},
      {named({part("Layout", 0, 1, TrackKind::layout)}), 0, std::nullopt,
       "Invalid edit: the Layout track comes with the first layout region (addLayoutRegion or applyLayoutPreset)"},
      {named({part("Screen", 9, 2)}), 0, InsertMode::place,
       "Overlap: \"Screen\" already has a clip between 00:09.000 and 00:11.000"},
      {named({part("Text", 0, 1), part("Text", 1, 1)}, {between(0, 2)}), 0, std::nullopt,
       "Invalid edit: template promo has a transition on clip 2, which it doesn't have"},
      {named({part("Text", 0, 1), part("Text", 1, 1)}, {between(-1, 1)}), 0, std::nullopt,
       "Invalid edit: template promo has a transition on clip -1, which it doesn't have"},
      {named({part("Text", 0, 1)}, {between(std::nullopt, std::nullopt)}), 0, std::nullopt,
       "Invalid edit: template promo has a transition with no clip"},
      {named({part("Text", 0, 1), part("Screen", 30, 1)}, {between(0, 1)}), 0, std::nullopt,
       "Invalid edit: template promo has a transition between clips on different tracks"},
      {named({part("Text", 0, 1), part("Text", 1, 1)}, {between(0, 1, 0)}), 0, std::nullopt,
       "Invalid edit: template promo gives a transition a sound that isn't on an audio track"},
  };
  for (const auto& c : cases) {
    Project p = base();
    EXPECT_EQ(insert(p, c.t, c.at, c.mode), c.expected);
  }
  Project p = base();
  p.videoTracks[0].locked = true;
  // At 30 the track is free, so only the lock can be the reason for the refusal.
  EXPECT_EQ(insert(p, locked, 30), "Locked: track \"Screen\" is locked");
}

TEST(InsertTemplate, MediaByPath) {
  Project p = base();
  // The path is already in the project, so the clip must use that item and ignore the one the
  // template brings.
  TemplateClip reuse = part("Screen", 0, 2);
  reuse.media_path = "/media/a.mov";
  reuse.media = MediaItem::with_id("med_other", "/elsewhere.mov", MediaKind::video, MediaRole::broll);
  TemplateClip added = part("Text", 0, 2);
  added.media_path = "/media/new.mov";
  added.media = MediaItem::with_id("a", "/ignored.mov", MediaKind::video, MediaRole::broll);  // "a" is a clip's id
  added.media->hasVideo = true;
  EditContext context = EditContext::seeded(9);
  ASSERT_EQ(run(p, InsertTemplateArgs{.template_name = named({reuse, added}), .at = sec(30)}, context), "ok");
  EditContext replay = EditContext::seeded(9);
  // Replays the draws up to the media id: the link group, one id for each clip, and then the new
  // item. The reused item draws nothing.
  replay.make_id("lnk");
  replay.make_id("clip");
  replay.make_id("clip");
  const std::string media_id = replay.make_id("med");
  EXPECT_EQ(p.videoTracks[0].clips.back().content, ClipContent::media("med_a"));
  EXPECT_EQ(p.track("v2")->clips[0].content, ClipContent::media(media_id));
  ASSERT_NE(p.media_item(media_id), nullptr);
  // The item is stored under the clip's path, not the path it came with.
  EXPECT_EQ(p.media_item(media_id)->path, "/media/new.mov");

  // Neither the project nor the template has an item for this path, so there is nothing to add.
  TemplateClip missing = part("Text", 0, 2);
  missing.media_path = "/media/none.mov";
  Project q = base();
  EXPECT_EQ(insert(q, named({missing}), 0),
            "Not found: media /media/none.mov for template promo; add it to the project first");
}

TEST(InsertTemplate, Modes) {
  Project over = base();
  // The new clip covers 9 to 11, across the cut at 10, so the clip before it must be shortened and
  // the one after it must start later.
  ASSERT_EQ(insert(over, named({part("Screen", 0, 2)}), 9, InsertMode::overwrite), "ok");
  EXPECT_EQ(over.videoTracks[0].clips.size(), 3u);
  EXPECT_EQ(end_of(over.videoTracks[0].clips[0]), sec(9));
  EXPECT_EQ(over.videoTracks[0].clips[2].start, sec(11));

  // Insert: near a cut the template moves onto it and its duration (not its clips' extent) opens there.
  Project ins = base();
  ASSERT_EQ(insert(ins, named({part("Screen", 0, 2)}), 10.01, InsertMode::insert), "ok");
  const Track& screen = ins.videoTracks[0];
  ASSERT_EQ(screen.clips.size(), 3u);
  EXPECT_EQ(screen.clips[1].start, sec(10));
  EXPECT_EQ(screen.clips[2].id, "b");
  // The clip after the cut moves by the template's 3 seconds, from 10 to 13, although the inserted
  // clip ends at 12.
  EXPECT_EQ(screen.clips[2].start, sec(13));

  Project zoomed = base();
  zoomed.lookTracks.push_back(zoom_track("z", RippleMode::follow));
  // The template's only clip lies on a track that follows ripples, so no track is left to lead
  // one.
  EXPECT_EQ(insert(zoomed, named({part("Zoom", 0, 1, TrackKind::zoom)}), 0, InsertMode::insert),
            "Invalid edit: \"Zoom\" follows the take's ripple edits but doesn't make one: change a region with "
            "setLayoutRegion, or ripple the take's tracks");
}

TEST(InsertTemplate, Transitions) {
  Project p = base();
  // The sound is already in the project, so the template clip below needs only its path.
  MediaItem whoosh = MediaItem::with_id("med_w", "/media/w.wav", MediaKind::audio, MediaRole::sfx);
  whoosh.hasAudio = true;
  whoosh.duration = sec(5);
  p.media.push_back(whoosh);
  TemplateClip sound = part("SFX", 0.5, 1, TrackKind::audio);
  sound.media_path = "/media/w.wav";
  EditContext context = EditContext::seeded(11);
  ASSERT_EQ(run(p,
                InsertTemplateArgs{
                    .template_name = named({part("Text", 0, 1), part("Text", 1, 1), sound}, {between(0, 1, 2)}),
                    .at = sec(2)},
                context),
            "ok");
  const Track& text = *p.track("v2");
  ASSERT_EQ(text.transitions.size(), 1u);
  const Transition& tr = text.transitions[0];
  EXPECT_EQ(tr.fromClipID, text.clips[0].id);
  EXPECT_EQ(tr.toClipID, text.clips[1].id);
  EXPECT_EQ(tr.soundClipID, p.track("a1")->clips[0].id);
  EXPECT_EQ(tr.duration, sec(0.5));
  // Transitions are added after all clips, so their ids come last.
  EXPECT_EQ(tr.id, context.created_ids.back());
}

TEST(InsertTemplate, OverlappingTemplateClipsFailTheBatch) {
  // The operation checks only what was on the track; validation refuses the committed result.
  ProjectCoordinator coordinator(base(), 0);
  // The clips cover 40 to 42 and 41 to 43 on a track that is empty there, so they clash only with
  // each other.
  const auto result = coordinator.apply(EditBatch::create(
      "template", {EditCommand{InsertTemplateArgs{.template_name = named({part("Text", 0, 2), part("Text", 1, 2)}),
                                                  .at = sec(40)}}}));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("overlap on \"Text\""), std::string::npos) << result.error().to_string();
  // The refused batch leaves nothing behind in the coordinator's project, not even the first clip.
  EXPECT_TRUE(coordinator.snapshot().project->track("v2")->clips.empty());
}

}  // namespace
}  // namespace corvelin
