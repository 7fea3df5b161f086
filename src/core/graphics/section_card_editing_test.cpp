/*
 * Runs the section-card commands on a small project and compares the tracks, clips, ids and
 * messages that result. Most tests start from story(), a recording with a cut at 10 s and section
 * markers at 10 and 20 s, and add a track or alter a marker for the case at hand. Expected times
 * are given in whole 30 fps frames or worked out from section_card::coverage, so they depend on
 * the card's wipe timing. The runs cover target and sound refusals, the three insert modes, seeded
 * ids, renumbering and fitting.
 */
#include "core/graphics/section_card_editing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/dispatch/testing/clip_edit_fixture.h"
#include "core/graphics/section_card_placement.h"
#include "core/kit/kit.h"
#include "core/model/clip_content.h"
#include "core/section_card/section_card_props.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// One frame at 30 fps in flicks: 705,600,000 per second divided by 30.
constexpr std::int64_t kFrame30 = 23'520'000;

// The section kind matters: a command without marker ids picks up only markers of that kind.
Marker section(std::string id, double time, std::string name) {
  Marker m = marker(std::move(id), time);
  m.kind = MarkerKind::section;
  m.name = std::move(name);
  return m;
}

// Number 07 of 9 can't come from a project with two markers, so a card that was renumbered is easy
// to tell from one left alone.
Clip card(std::string id, double start, double duration, std::string title) {
  auto props = SectionCardProps::create(std::move(title), "", "07", 9, "", SectionCardColors::defaults(), true);
  GraphicContent g;
  g.template_name = section_card::template_name;
  g.props = props.params();
  return clip_of(std::move(id), start, duration, ClipContent::graphic(std::move(g)));
}

// Without seconds the duration stays unset, which leads place_card_sound to its one-second
// fallback.
MediaItem sound(std::string id, bool has_audio, std::optional<double> seconds) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".wav", MediaKind::audio, MediaRole::sfx);
  m.hasAudio = has_audio;
  if (seconds) m.duration = sec(*seconds);
  return m;
}

// A screen recording cut at 10 s, with two section markers and two sound files.
Project story(std::vector<Track> extra = {}) {
  // Screen comes first, so the first extra video track is videoTracks[1], an index that later
  // tests use.
  std::vector<Track> tracks{video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 10), media_clip("b", 10, 20)})};
  for (auto& t : extra) tracks.push_back(std::move(t));
  Project p = playable(timeline(std::move(tracks)));
  // The first marker sits on the cut between a and b; the second lies inside b, which runs from 10
  // to 30 s.
  p.markers = {section("mk_one", 10, "One"), section("mk_two", 20, "Two")};
  p.media.push_back(sound("med_whoosh", true, 1.5));
  p.media.push_back(sound("med_plain", true, std::nullopt));
  p.media.push_back(sound("med_mute", false, 2));
  return p;
}

// The track must exist, as the pointer is followed without a check.
const Track& graphics(const Project& p) { return *p.track_named("Graphics", TrackKind::video); }

const SectionCardProps card_props(const Clip& clip) { return *section_card::props(clip); }

// The first run makes the track and two numbered cards; the second must find both cards under
// their markers and add nothing.
TEST(SectionCardEditing, MakesTheGraphicsTrackOnceAndFindsItByName) {
  Project p = story();
  EditContext context = EditContext::seeded(5);
  ASSERT_EQ(run(p, AddSectionCardsArgs{.duration = sec(4.2)}, context), "ok");
  const Track& made = graphics(p);
  EXPECT_EQ(made.rippleMode, RippleMode::follow);
  EXPECT_EQ(p.videoTracks.back().id, made.id);
  ASSERT_EQ(made.clips.size(), 2u);
  // Frame 287 is 9.567 s. A 4.2 s card covers the frame a little over 0.4 s after its start, and
  // counting back from the marker at 10 s and rounding down to a frame lands here.
  EXPECT_EQ(made.clips[0].start.flicks, 287 * kFrame30);
  EXPECT_EQ(card_props(made.clips[0]).number, "01");
  EXPECT_EQ(card_props(made.clips[1]).title, "Two");
  EXPECT_EQ(card_props(made.clips[1]).total, 2);

  // A second run finds the cards themselves and the track, whatever its name's case.
  p.videoTracks.back().name = "GRAPHICS";
  // Counted before the second run, so that another Graphics track made because of the new spelling
  // would show.
  const std::size_t tracks = p.videoTracks.size();
  ASSERT_EQ(run(p, AddSectionCardsArgs{.duration = sec(4.2)}, context), "ok");
  EXPECT_EQ(p.videoTracks.size(), tracks);
  EXPECT_EQ(p.videoTracks.back().clips.size(), 2u);
}

// Each refusal is matched by its full message, which also shows which check fired.
TEST(SectionCardEditing, RefusesTargetsAndSounds) {
  Project base = story({video("v_locked", "Locked", RippleMode::follow), audio("a1", "Mic", RippleMode::cut),
                        layout_track("lay", RippleMode::follow)});
  // Index 1 is the extra track named Locked, right after Screen.
  base.videoTracks[1].locked = true;
  struct Case {
    AddSectionCardsArgs args;
    std::string expected;
  };
  const Case cases[] = {
      {{.trackID = "nope"}, "Not found: track nope"},
      {{.trackID = "lay"},
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
      {{.trackID = "a1"}, "Invalid edit: section cards go on a video track, and \"Mic\" is an audio track"},
      {{.trackID = "v_locked"}, "Locked: track \"Locked\" is locked"},
      {{.soundIn = SectionCardSound{.mediaID = "med_gone"}}, "Not found: media med_gone for the section cards' sound"},
      {{.soundOut = SectionCardSound{.mediaID = "med_mute"}},
       "Invalid edit: /media/med_mute.wav has no sound, so it can't be a section card's sound"},
  };
  for (const auto& c : cases) {
    // Every case works on its own copy, so none sees what an earlier one left behind.
    Project p = base;
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(run(p, c.args, context), c.expected);
  }
  // The lowercase name still counts as the Graphics track, so its lock refuses the command and no
  // new track is made.
  Project locked = story({video("g", "graphics", RippleMode::follow)});
  locked.videoTracks[1].locked = true;
  EditContext context;
  EXPECT_EQ(run(locked, AddSectionCardsArgs{}, context), "Locked: track \"graphics\" is locked");
}

TEST(SectionCardEditing, ModesMeetWhatIsOnTheTrack) {
  // The logo runs from 9 to 11 s and so overlaps the card, which covers 9.567 to 13.767 s.
  const auto with_clip = [] { return story({video("g", "Graphics", RippleMode::follow, {clip_of("logo", 9, 2)})}); };
  Project placed = with_clip();
  EditContext context;
  EXPECT_EQ(
      run(placed,
          AddSectionCardsArgs{
              .markerIDs = std::vector<std::string>{"mk_one"}, .duration = sec(4.2), .mode = InsertMode::place},
          context),
      "Overlap: \"Graphics\" already has a clip between 00:09.567 and 00:13.767, where the card for \"One\" goes");

  Project overwritten = with_clip();
  // No mode is given, so this runs the default, which trims what is in the way instead of
  // refusing.
  ASSERT_EQ(run(overwritten, AddSectionCardsArgs{.markerIDs = std::vector<std::string>{"mk_one"}, .duration = sec(4.2)},
                context),
            "ok");
  const Track& g = graphics(overwritten);
  ASSERT_EQ(g.clips.size(), 2u);
  EXPECT_EQ(g.clips[0].id, "logo");
  EXPECT_EQ(end_of(g.clips[0]).flicks, 287 * kFrame30);  // cut back to the card's start
  EXPECT_EQ(card_props(g.clips[1]).title, "One");

  // Two cards closer than a card is long are noted, and placed.
  Project crowded = story();
  // With the markers 2 s apart, the 4.2 s cards overlap, and the command still has to succeed.
  crowded.markers[1].time = sec(12);
  ASSERT_EQ(run(crowded, AddSectionCardsArgs{.duration = sec(4.2)}, context), "ok");
  EXPECT_NE(
      std::find(context.notes.begin(), context.notes.end(),
                "The sections \"One\" and \"Two\" are closer than a card is long, so the first card cuts into the "
                "second one's wipe in."),
      context.notes.end());
}

TEST(SectionCardEditing, InsertModeOpensTimeAtTheCut) {
  Project p = story();
  p.videoTracks[0].transitions.push_back(transition("tr_d", "a", "b", 0.5));
  // Only the marker at 10 s is left, so time is opened just once and the sums below stay simple.
  p.markers.pop_back();
  EditContext context;
  ASSERT_EQ(run(p,
                AddSectionCardsArgs{.duration = sec(4.2),
                                    .mode = InsertMode::insert,
                                    .cuts = std::map<std::string, Time>{{"mk_one", sec(10.1)}}},
                context),
            "ok");
  // The expected times follow the command's own steps. The card starts one covering time before
  // the cut, and the opened time runs from the cut to the uncovering; dividing and multiplying by
  // the frame rounds both down to whole frames.
  const auto cover = section_card::coverage(sec(4.2), p).value();
  const Time start{(sec(10.1) - sec(cover.covered_at)).flicks / kFrame30 * kFrame30};
  const Time amount{(start + sec(cover.uncovered_at) - sec(10.1)).flicks / kFrame30 * kFrame30};
  EXPECT_EQ(graphics(p).clips[0].start, start);
  // The clip across the cut is split there; what follows waits, and the marker moves with it.
  EXPECT_EQ(p.markers[0].time, sec(10));
  // The marker at 10 s lies before the cut at 10.1 s, so it stays. Clip b is split into 10 to 10.1
  // s and a rest that starts after the opened time, which makes three clips with a.
  const Track& screen = p.videoTracks[0];
  ASSERT_EQ(screen.clips.size(), 3u);
  EXPECT_EQ(screen.clips[2].start, sec(10.1) + amount);

  // A dissolve at a cut is dropped and noted; a marker exactly at the cut moves along.
  Project q = story();
  q.videoTracks[0].transitions.push_back(transition("tr_d", "a", "b", 0.5));
  q.markers.pop_back();
  EditContext notes;
  // Without cuts the marker's own time is the cut, and there a and b meet exactly, as
  // remove_transitions requires.
  ASSERT_EQ(run(q, AddSectionCardsArgs{.duration = sec(4.2), .mode = InsertMode::insert}, notes), "ok");
  EXPECT_TRUE(q.videoTracks[0].transitions.empty());
  EXPECT_NE(std::find(notes.notes.begin(), notes.notes.end(),
                      "The dissolve on Screen at 00:10.000 is gone: its section card covers that cut now."),
            notes.notes.end());
  EXPECT_GT(q.markers[0].time, sec(10));
  // The marker and the clip that began at it must move by the same amount, or the section would
  // lose its start.
  EXPECT_EQ(q.videoTracks[0].clips[1].start, q.markers[0].time);
}

TEST(SectionCardEditing, SoundsShareTheCardsLinkGroupAndSeededIds) {
  Project p = story();
  // With one card left, the list of drawn ids stays short enough to replay.
  p.markers.pop_back();
  EditContext context = EditContext::seeded(42);
  ASSERT_EQ(
      run(p,
          AddSectionCardsArgs{.duration = sec(4.2),
                              .soundIn = SectionCardSound{.mediaID = "med_whoosh"},
                              .soundOut = SectionCardSound{.mediaID = "med_plain", .gainDB = -6, .offset = sec(-0.5)}},
          context),
      "ok");
  // The ids come from the seed in the order the steps draw them.
  EditContext replay = EditContext::seeded(42);
  // A second context with the same seed draws the same ids as long as the calls come in the same
  // order: track, link group, card, sound track, entry sound, exit sound. An added or reordered
  // make_id call in the command makes this test fail.
  const std::string track = replay.make_id("trk"), group = replay.make_id("lnk"), clip = replay.make_id("clip");
  const std::string sfx_track = replay.make_id("trk"), sound_in = replay.make_id("clip"),
                    sound_out = replay.make_id("clip");
  const Track& g = graphics(p);
  EXPECT_EQ(g.id, track);
  ASSERT_EQ(g.clips.size(), 1u);
  const Clip& c = g.clips[0];
  EXPECT_EQ(c.id, clip);
  EXPECT_EQ(c.linkGroup, group);
  const Track& sfx = p.audioTracks.back();
  EXPECT_EQ(sfx.id, sfx_track);
  // Both sounds fit on one track: counted from the card's start, the first runs from 0.2 to 1.7 s
  // and the second from 2.82 to 3.82 s.
  ASSERT_EQ(sfx.clips.size(), 2u);
  EXPECT_EQ(sfx.clips[0].id, sound_in);
  EXPECT_EQ(sfx.clips[0].start, c.start + sec(0.2));
  EXPECT_EQ(sfx.clips[0].duration, sec(1.5));
  EXPECT_EQ(sfx.clips[0].audio->gainDB, -15);
  EXPECT_EQ(sfx.clips[1].id, sound_out);
  // The exit of a 4.2 s card is 0.88 s before its end, at 3.32 s, and the offset of -0.5 s brings
  // the sound to 2.82 s.
  EXPECT_EQ(sfx.clips[1].start, c.start + sec(4.2 - 0.88) - sec(0.5));
  EXPECT_EQ(sfx.clips[1].duration, sec(1));  // no known duration: one second
  EXPECT_EQ(sfx.clips[1].audio->gainDB, -6);
  EXPECT_EQ(sfx.clips[1].linkGroup, group);

  // A sound that would start before 0 starts at 0.
  Project early = story();
  // A marker at 0.3 s comes sooner than the card can cover the frame, so the card itself is held
  // at 0, and the offset of -2 s would put the sound before the timeline.
  early.markers = {section("mk_a", 0.3, "Early")};
  EditContext again;
  ASSERT_EQ(run(early,
                AddSectionCardsArgs{.duration = sec(4.2),
                                    .soundIn = SectionCardSound{.mediaID = "med_whoosh", .offset = sec(-2)}},
                again),
            "ok");
  EXPECT_EQ(early.audioTracks.back().clips[0].start, Time{});
}

TEST(SectionCardEditing, ExistingCardsAreRenumberedAndKeepTheirLook) {
  // The card runs from 19.5 to 24.5 s and so holds the marker at 20 s. Its empty title is there to
  // be filled.
  Clip existing = card("clip_old", 19.5, 5, "");
  auto& props = std::get<GraphicContent>(existing.content.value).props;
  // Set by hand, since the card's own props carry plain colours; renumbering has to keep this
  // reference.
  props["accent"] = ParamValue::string("{brand.accent}");
  Project p = story({video("g", "Graphics", RippleMode::follow, {existing})});
  KitRef kit;
  kit.id = "kit";
  kit.name = "Kit";
  kit.version = 1;
  // The kit entry in the metadata is what makes a new card take token references.
  p.metadata[std::string(kKitMetadataKey)] = kit.metadata_value();
  EditContext context;
  // The duration applies to the new card only, and the spaces around the kicker must be gone
  // afterwards.
  ASSERT_EQ(run(p, AddSectionCardsArgs{.duration = sec(4.2), .kicker = " Part "}, context), "ok");
  const Track& g = graphics(p);
  ASSERT_EQ(g.clips.size(), 2u);
  const Clip& old = g.clips[1];
  EXPECT_EQ(old.id, "clip_old");
  EXPECT_EQ(old.start, sec(19.5));
  EXPECT_EQ(old.duration, sec(5));
  const auto renewed = card_props(old);
  EXPECT_EQ(renewed.number, "02");
  EXPECT_EQ(renewed.total, 2);
  EXPECT_EQ(renewed.title, "Two");  // an empty title takes the marker's name
  EXPECT_EQ(renewed.kicker, "Part");
  EXPECT_EQ(std::get<GraphicContent>(old.content.value).props.at("accent"), ParamValue::string("{brand.accent}"));
  // A new card in a project that follows a kit refers to the kit's tokens.
  const auto& fresh = std::get<GraphicContent>(g.clips[0].content.value).props;
  EXPECT_EQ(fresh.at("accent"), ParamValue::string("{brand.accent}"));
  EXPECT_EQ(fresh.at("font"), ParamValue::string("{type.heading}"));
}

TEST(SectionCardEditing, FitsCardsToTheirText) {
  // The card lasts 6 s from 20 s, so its exit is at 20 + 5.12 = 25.12 s, just where the sound
  // named out starts.
  Project p = story({video("g", "Graphics", RippleMode::follow, {linked(card("clip_card", 20, 6, "Card"), "lnk_c")})});
  p.audioTracks.push_back(audio("sfx", "SFX", RippleMode::follow,
                                {linked(media_clip("in", 20.2, 1, "med_whoosh"), "lnk_c"),
                                 linked(media_clip("out", 25.12, 1, "med_whoosh"), "lnk_c")}));
  EditContext context;
  ASSERT_EQ(run(p, FitSectionCardsArgs{}, context), "ok");
  // Fitted to 4 s, the card has its exit at 23.12 s. The exit sound moves back by 2 s with it, and
  // the entry sound at 20.2 s stays.
  EXPECT_EQ(spans(graphics(p)), "clip_card 20-24");
  EXPECT_EQ(spans(p.audioTracks.back()), "in 20.2-21.2, out 23.12-24.12");
  // A second fit changes nothing.
  const Project fitted = p;
  // The length already matches the text, so fit_to_text returns no commands.
  ASSERT_EQ(run(p, FitSectionCardsArgs{}, context), "ok");
  EXPECT_EQ(p, fitted);

  // The first id is a fitted card and passes without a change; the second is a media clip and
  // gives the error.
  EXPECT_EQ(run(p, FitSectionCardsArgs{.clipIDs = std::vector<std::string>{"clip_card", "a"}}, context),
            "Invalid edit: a isn't a section card");
  Project none = story();
  EXPECT_EQ(run(none, FitSectionCardsArgs{}, context), "Invalid edit: there are no section cards to fit");
}

}  // namespace
}  // namespace corvelin
