/*
 * Checks where each kind of Library item lands: which tracks are named, which are added first, and
 * in what order the commands come. Batches are boiled down to one line of text, so most tests are
 * tables of item, spot and expected line. Where a later placement depends on an earlier one, the
 * first batch is applied to a copy of the project with preview and the next is asked of the
 * result. The fixture gives each test a project folder of its own on disk, which the kit sound,
 * built-in sound and overlay tests read or fill.
 */
#include "app/library_tabs/place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/library_tabs/sources.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "app/timeline/edits.h"
#include "assets/library/placement.h"
#include "core/files/project_folder.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/enum_words.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/testing/checkout.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::library_tabs::place {
namespace {

namespace fs = std::filesystem;
using test_timeline::sec;
using testing::media;

// The commands in short, new tracks called "new1", "new2"… in the order they are added:
//   "+video Text follow", "place [cam] video=cam audio=- place", "clip Title on txt place", "+media a.mov graphic".
std::string described(const std::vector<EditCommand>& commands) {
  // New tracks get generated ids, which differ from run to run. The map gives them steady names,
  // so the expected text can be written down.
  std::map<std::string, std::string> names;
  const auto track = [&](const std::optional<std::string>& id) -> std::string {
    if (!id) return "-";
    const auto named = names.find(*id);
    // An id not added earlier in the batch is shown as it is. A command that used a new track
    // before its addTrack would therefore show the raw id and fail the comparison.
    return named == names.end() ? *id : named->second;
  };
  std::vector<std::string> out;
  for (const EditCommand& command : commands) {
    if (const auto* add = std::get_if<AddTrackArgs>(&command.value)) {
      // The right side of the assignment is evaluated first, so the size is taken before the new
      // entry exists: the first track becomes "new1", not "new2".
      names[add->id.value_or("")] = fmt::format("new{}", names.size() + 1);
      out.push_back(fmt::format("+{} {} {}", word_of(add->kind), add->name.value_or("?"),
                                add->rippleMode ? word_of(*add->rippleMode) : "-"));
    } else if (const auto* placed = std::get_if<PlaceMediaArgs>(&command.value)) {
      out.push_back(fmt::format("place [{}] video={} audio={} {}{}", fmt::join(placed->mediaIDs, ","),
                                track(placed->videoTrackID), track(placed->audioTrackID),
                                placed->mode ? word_of(*placed->mode) : "-",
                                placed->includeAudio ? fmt::format(" includeAudio={}", *placed->includeAudio) : ""));
    } else if (const auto* clip = std::get_if<InsertClipArgs>(&command.value)) {
      out.push_back(fmt::format("clip {} on {} {}", clip->clip.name.value_or("?"), track(clip->trackID),
                                clip->mode ? word_of(*clip->mode) : "-"));
    } else if (const auto* media_added = std::get_if<AddMediaArgs>(&command.value)) {
      out.push_back(fmt::format("+media {} {}", media_added->item.path, word_of(media_added->item.role)));
    } else if (const auto* layout = std::get_if<ApplyLayoutArgs>(&command.value)) {
      out.push_back(fmt::format("layout {}", word_of(layout->preset)));
    } else {
      // Any other command appears by its name alone, so an unexpected one still shows up in the
      // comparison.
      out.push_back(std::string(kEditCommandNames[command.index()]));
    }
  }
  return fmt::format("{}", fmt::join(out, "; "));
}

// The id is the same for every item, so tests tell items apart by kind and name only.
Item item_of(ItemKind kind, std::string name = "Thing") {
  Item item;
  item.id = "x:1";
  item.name = std::move(name);
  item.kind = std::move(kind);
  return item;
}

class LibraryPlace : public ::testing::Test {
 protected:
  // The folder is made on disk at once, because several tests write files into it before they
  // place anything.
  LibraryPlace() : home_("library-place"), folder_(project_folder::ProjectFolder::create(home_.root() / "project")) {
    fs::create_directories(folder_.folder());
  }

  // Every batch from this helper is asked for with revision 7, the number the tests look for in
  // expectedRevision.
  Result<EditBatch, std::string> placed(const Item& item, DropSpot spot, const Project& project) {
    return place(item, spot, project, folder_, 7);
  }
  std::string placed_text(const Item& item, DropSpot spot, const Project& project) {
    auto batch = placed(item, std::move(spot), project);
    // A refusal gets a prefix, so it can't be mistaken for a label followed by its commands.
    return batch ? fmt::format("{}: {}", batch->label, described(batch->commands)) : "refused: " + batch.error();
  }

  // The order of these two matters: members are built in the order they are declared, and folder_
  // takes its path from home_.
  ScratchHome home_;
  project_folder::ProjectFolder folder_;
};

TEST_F(LibraryPlace, TitlesGoOnTracksThatDontHoldTheTake) {
  using namespace test_timeline;
  // The two Text tracks are busy at different times: "full" from 0 to 2 s and from 6 to 9 s, "txt"
  // from 10 to 12 s. "Overlay notes" is empty and doesn't hold the take, so results that pass it
  // over show that a free track alone isn't enough.
  const Project project = test_timeline::timeline(
      {video("scr", "Screen", RippleMode::cut), video("lk", "Overlay notes", RippleMode::follow),
       video("full", "Text", RippleMode::follow, {text_clip("t0", 0, 2), text_clip("t2", 6, 3)}),
       video("txt", "Text", RippleMode::follow, {text_clip("t1", 10, 2)}), audio("mic", "Mic", RippleMode::cut)});
  Project locked = project;
  locked.videoTracks[1].locked = true;
  const Item title = item_of(ItemKind{ItemKind::Title{"lowerThird"}});
  // A title takes 4 s. A drop on "full" stays there though 0 s is busy, and a drop on "lk" stays
  // though it is locked; drops on Screen or Mic move to a Text track. Without a drop, a title at 1
  // s covers 1 to 5 s, so "full" is out and "txt" fits. At 7 s it covers 7 to 11 s, which meets
  // clips on both, so a track is added. At 12 s both are free and the first listed wins.
  const struct {
    const Project* project;
    DropSpot spot;
    const char* placed;
  } cases[] = {
      {&project, {"scr", sec(0), false}, "Add Title: clip Title on txt place"},
      {&project, {"full", sec(0), false}, "Add Title: clip Title on full place"},
      {&locked, {"lk", sec(0), false}, "Add Title: clip Title on lk place"},
      {&project, {"mic", sec(0), false}, "Add Title: clip Title on txt place"},
      {&project, {std::nullopt, sec(1), true}, "Add Title: clip Title on txt insert"},
      {&project, {std::nullopt, sec(7), false}, "Add Title: +video Text follow; clip Title on new1 place"},
      {&project, {std::nullopt, sec(12), false}, "Add Title: clip Title on full place"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(placed_text(title, c.spot, *c.project), c.placed)
        << c.spot.track.value_or("-") << " " << c.spot.at.seconds();

  const auto batch = placed(title, {std::nullopt, sec(12), false}, project);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->author, "user");
  EXPECT_EQ(batch->expectedRevision, 7);
  EXPECT_FALSE(batch->idempotencyKey);
  // The clip is taken from the last command, since an added track would come before it.
  const Clip& clip = std::get<InsertClipArgs>(batch->commands.back().value).clip;
  EXPECT_EQ(clip.start, sec(12));
  EXPECT_EQ(clip.duration, kTitleLength);
  const TextContent& text = *clip.content.as_text();
  EXPECT_EQ(text.text, "Title");
  EXPECT_EQ(text.preset, "lowerThird");
}

TEST_F(LibraryPlace, TwoTitlesAtOnePlayheadMakeASecondTextTrack) {
  using namespace test_timeline;
  const Project project = test_timeline::timeline({video("txt", "Text", RippleMode::follow)});
  const Item title = item_of(ItemKind{ItemKind::Title{"label"}});
  const auto first = placed(title, {std::nullopt, sec(3), false}, project);
  ASSERT_TRUE(first);
  EXPECT_EQ(described(first->commands), "clip Title on txt place");
  // The second title has to see the first, so the first batch is applied to a copy. The project
  // itself stays as it was.
  const auto after = app::timeline::preview(project, first->commands);
  ASSERT_TRUE(after) << after.error();
  const auto second = placed(title, {std::nullopt, sec(3), false}, *after);
  ASSERT_TRUE(second);
  // Both titles would cover 3 to 7 s, so the Text track that was free a moment ago is now busy.
  EXPECT_EQ(described(second->commands), "+video Text follow; clip Title on new1 place");
  const auto both = app::timeline::preview(*after, second->commands);
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(both->videoTracks.size(), 2u);
}

TEST_F(LibraryPlace, SectionCardsOverwriteWhereTitlesPlace) {
  const Project project = Project::create("p");
  const Item card = item_of(ItemKind{ItemKind::SectionCard{}}, "Section card");
  // The tracks, length and timing are the same in both rounds; only the mode follows the button,
  // and Place becomes overwrite, not the place mode titles get.
  for (bool insert : {false, true}) {
    const auto batch = placed(card, {std::nullopt, sec(5), insert}, project);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->label, "Add Section Card");
    // The marker has to come first, because the second command refers to it by its id.
    ASSERT_EQ(batch->commands.size(), 2u);
    const Marker& marker = std::get<AddMarkerArgs>(batch->commands[0].value).marker;
    EXPECT_TRUE(marker.id.starts_with("mk_"));
    EXPECT_EQ(marker.time, sec(5));
    EXPECT_EQ(marker.duration, Time{});
    EXPECT_EQ(marker.name, "Section");
    EXPECT_EQ(marker.kind, MarkerKind::section);
    const auto& cards = std::get<AddSectionCardsArgs>(batch->commands[1].value);
    EXPECT_EQ(cards.markerIDs, std::vector<std::string>{marker.id});
    EXPECT_EQ(cards.mode, insert ? InsertMode::insert : InsertMode::overwrite);
    // These stay empty, so the batch itself fixes no track, length or sound for the card.
    EXPECT_FALSE(cards.trackID || cards.duration || cards.kicker || cards.soundIn || cards.soundOut || cards.cuts);
  }
}

TEST_F(LibraryPlace, FilesGoToTheTracksTheirRoleNames) {
  using namespace test_timeline;
  // Each name has a different state: Camera one busy and one free track, Mic a single busy one,
  // B-roll one busy only from 4.5 to 5.5 s and one free. SFX and Graphics tracks are absent.
  Project project = test_timeline::timeline(
      {video("cam", "Camera", RippleMode::cut, {media_clip("c0", 0, 10)}), video("cam2", "Camera", RippleMode::cut),
       video("scr", "Screen", RippleMode::cut), video("br", "B-roll", RippleMode::follow, {media_clip("b0", 4.5, 1)}),
       video("br2", "B-roll", RippleMode::follow), audio("mic", "Mic", RippleMode::cut, {media_clip("m0", 0, 10)}),
       audio("music", "Music", RippleMode::follow), audio("sys", "System audio", RippleMode::cut)});
  project.media = {media("c", "c.mov", MediaKind::video, MediaRole::camera, 3),
                   media("s", "s.mov", MediaKind::video, MediaRole::screen, 3),
                   media("i", "i.png", MediaKind::image, MediaRole::image),
                   media("m", "m.m4a", MediaKind::audio, MediaRole::music, 30),
                   media("x", "x.wav", MediaKind::audio, MediaRole::sfx, 1),
                   media("g", "g.mov", MediaKind::video, MediaRole::graphic, 2)};
  // The same media without the tracks built above, to show what is asked for when no track has the
  // role's name.
  Project bare = Project::create("bare");
  bare.media = project.media;

  // The items say "other" as their role, so the tracks expected below have to come from the role
  // of the project's media item.
  const auto file = [](const char* id) { return item_of(ItemKind{ItemKind::File{id, MediaRole::other}}); };
  const auto take = [](std::vector<std::string> ids) {
    return item_of(ItemKind{ItemKind::Take{std::move(ids), false}});
  };
  // An image lasts 5 s. At 0 s it would run into the B-roll clip at 4.5 s and takes br2; at 6 s
  // the first B-roll track is free again. The camera file lasts 3 s: at 20 s it fits after the
  // clips that end at 10 s, while at 1 s it moves to the second Camera track and needs a new Mic
  // track. Music inserted without a drop names no track, though it does when placed. An unknown id
  // is passed on as it is, and a take ignores the track it was dropped on.
  const struct {
    Item item;
    const Project* project;
    DropSpot spot;
    const char* placed;
  } cases[] = {
      {file("m"), &project, {std::nullopt, sec(0), false}, "Place Media: place [m] video=- audio=music place"},
      {file("m"), &bare, {std::nullopt, sec(0), false}, "Place Media: place [m] video=- audio=- place"},
      {file("i"), &project, {std::nullopt, sec(0), false}, "Place Media: place [i] video=br2 audio=- place"},
      {file("i"), &project, {std::nullopt, sec(6), false}, "Place Media: place [i] video=br audio=- place"},
      {file("c"), &project, {std::nullopt, sec(20), false}, "Place Media: place [c] video=cam audio=mic place"},
      {file("c"),
       &project,
       {std::nullopt, sec(1), false},
       "Place Media: +audio Mic follow; place [c] video=cam2 audio=new1 place"},
      {file("c"), &bare, {std::nullopt, sec(1), false}, "Place Media: place [c] video=- audio=- place"},
      {file("s"), &project, {std::nullopt, sec(1), false}, "Place Media: place [s] video=scr audio=- place"},
      {file("x"), &project, {std::nullopt, sec(1), false}, "Place Media: place [x] video=- audio=- place"},
      {file("g"), &project, {std::nullopt, sec(1), false}, "Place Media: place [g] video=- audio=- place"},
      {file("m"), &project, {"mic", sec(0), false}, "Place Media: place [m] video=- audio=mic place"},
      {file("m"), &project, {"br", sec(0), true}, "Place Media: place [m] video=br audio=- insert"},
      {file("m"), &project, {std::nullopt, sec(0), true}, "Place Media: place [m] video=- audio=- insert"},
      {file("gone"), &project, {std::nullopt, sec(0), false}, "Place Media: place [gone] video=- audio=- place"},
      {take({"c", "s"}),
       &project,
       {"cam", sec(0), false},
       "Place Take: place [c,s] video=- audio=- place includeAudio=true"},
      {take({"c"}), &bare, {std::nullopt, sec(0), true}, "Place Take: place [c] video=- audio=- insert"},
  };
  // The kind's index in the failure message only tells a take from a file; the expected text
  // identifies the case.
  for (const auto& c : cases) EXPECT_EQ(placed_text(c.item, c.spot, *c.project), c.placed) << c.item.kind.value.index();

  // Every track of a name full: new ones, the picture's first.
  Project full = project;
  // This fills the second Camera track from 0 to 10 s, so a 3 s file at 1 s fits on neither. Mic
  // was full from the start.
  full.videoTracks[1].clips.push_back(media_clip("c1", 0, 10));
  EXPECT_EQ(placed_text(file("c"), {std::nullopt, sec(1), false}, full),
            "Place Media: +video Camera follow; +audio Mic follow; place [c] video=new1 audio=new2 place");
  // A locked System audio track is not joined.
  full.audioTracks[2].locked = true;
  // No includeAudio is expected here, unlike for the take in the table, which was placed while
  // System audio was unlocked.
  EXPECT_EQ(placed_text(take({"c"}), {std::nullopt, sec(0), false}, full),
            "Place Take: place [c] video=- audio=- place");
}

TEST_F(LibraryPlace, AnAssetIsAddedThenPlacedLikeAFile) {
  using namespace test_timeline;
  // Only a Music track exists, and it is empty, so the placement needs no addTrack and the line
  // shows just the two commands.
  const Project project = test_timeline::timeline({audio("music", "Music", RippleMode::follow)});
  AssetPlacement placement;
  placement.asset.name = "Calm piano";
  placement.media = media("med_piano", "assets/music/calm-piano.m4a", MediaKind::audio, MediaRole::music, 60);
  const auto batch = place_asset(placement, {std::nullopt, sec(2), false}, project, 9);
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(batch->label, "Place Media");
  EXPECT_EQ(batch->expectedRevision, 9);
  EXPECT_EQ(described(batch->commands),
            "+media assets/music/calm-piano.m4a music; place [med_piano] video=- audio=music place");

  // With the item already in the project, the addMedia goes away and the placement still refers to
  // the same id.
  Project has_it = project;
  has_it.media.push_back(*placement.media);
  EXPECT_EQ(described(place_asset(placement, {std::nullopt, sec(2), false}, has_it, 9)->commands),
            "place [med_piano] video=- audio=music place");

  // An asset without media has nothing to place, and the refusal uses the asset's name.
  placement.media.reset();
  EXPECT_EQ(place_asset(placement, {std::nullopt, sec(2), false}, project, 9).error(),
            "Calm piano doesn't go on the timeline.");
}

TEST_F(LibraryPlace, TemplatesAndAppliedKindsAreRefused) {
  // The spot is left at its defaults in both checks, since the kind alone decides the refusal.
  const Project project = Project::create("p");
  EXPECT_EQ(placed_text(item_of(ItemKind{ItemKind::Template{"quote"}}, "Quote"), {}, project),
            "refused: Quote is placed by the engine's addGraphic.");
  // The item is called "Glow" for each of these kinds, so one sentence serves them all.
  const ItemKind applied[] = {ItemKind{ItemKind::CaptionStyle{"sv-mono"}}, ItemKind{ItemKind::Effect{"blur"}},
                              ItemKind{ItemKind::Transition{TransitionType::wipe}}, ItemKind{ItemKind::Light{"glow"}},
                              ItemKind{ItemKind::CameraMove{"push"}}};
  for (const ItemKind& kind : applied)
    EXPECT_EQ(placed_text(item_of(kind, "Glow"), {}, project), "refused: Glow doesn't go on the timeline by itself.");
}

TEST_F(LibraryPlace, TemplateRequestsNameOnlyTracksAGraphicCanGoOn) {
  using namespace test_timeline;
  // Only Graphics fits: Screen holds the take, Notes is locked and has its ripple off, and SFX is
  // a sound track.
  Project project =
      test_timeline::timeline({video("scr", "Screen", RippleMode::cut), video("gfx", "Graphics", RippleMode::follow),
                               video("lk", "Notes", RippleMode::off), audio("sfx", "SFX", RippleMode::follow)});
  project.videoTracks[2].locked = true;
  // A drop on an unsuitable or unknown track isn't refused; the request just leaves the track out.
  const struct {
    DropSpot spot;
    std::optional<std::string> track;
  } cases[] = {
      {{"gfx", sec(1), false}, "gfx"},         {{"scr", sec(1), false}, std::nullopt},
      {{"lk", sec(1), false}, std::nullopt},   {{"sfx", sec(1), false}, std::nullopt},
      {{"nope", sec(1), false}, std::nullopt}, {{std::nullopt, sec(1), true}, std::nullopt},
  };
  for (const auto& c : cases) {
    const AddGraphicRequest request = template_request("my/quote", c.spot, project, 11);
    EXPECT_EQ(request.track, c.track) << c.spot.track.value_or("-");
    EXPECT_EQ(request.template_id, "my/quote");
    EXPECT_EQ(request.at, sec(1));
    // Place leaves the mode empty and only Insert sets it. The request carries it as a word, not
    // as the enum.
    EXPECT_EQ(request.mode, c.spot.insert ? std::optional<std::string>("insert") : std::nullopt);
    EXPECT_EQ(request.author, "user");
    EXPECT_EQ(request.expectedRevision, 11);
    // What the user hasn't chosen stays unset in the request.
    EXPECT_FALSE(request.fields || request.length || request.layout || request.library || request.label);
  }
}

TEST_F(LibraryPlace, KitSoundsAreProbedFromTheKit) {
  Project project = Project::create("p");
  // One sound is named as a bed and one as a pop, so that both roles, music and sfx, come up
  // below.
  testing::pin_kit(folder_.folder(), project, {{"bed", "sounds/bed.m4a", -18}, {"pop", "sounds/pop.m4a", -2}});
  const Group sounds = kit_sound_items(project, folder_.folder());
  ASSERT_EQ(sounds.items.size(), 2u);

  const auto bed = placed(sounds.items[0], {std::nullopt, sec(1), false}, project);
  ASSERT_TRUE(bed) << bed.error();
  EXPECT_EQ(bed->label, "Place Kit Sound");
  ASSERT_FALSE(bed->commands.empty());
  // std::get throws unless the batch opens with the addMedia, so this line checks the order too.
  const MediaItem& added = std::get<AddMediaArgs>(bed->commands[0].value).item;
  EXPECT_EQ(added.path, std::get<ItemKind::KitSound>(sounds.items[0].kind.value).path);
  EXPECT_EQ(added.role, MediaRole::music);
  EXPECT_TRUE(added.id.starts_with("med_"));
  ASSERT_TRUE(added.duration);
  // A length above zero shows that the file was measured before it was added.
  EXPECT_GT(added.duration->flicks, 0);
  // Applying the batch shows that its commands work together: a Music track must exist afterwards
  // with the one clip on it.
  const auto applied = app::timeline::preview(project, bed->commands);
  ASSERT_TRUE(applied) << applied.error();
  ASSERT_NE(applied->track_named("Music", TrackKind::audio), nullptr);
  EXPECT_EQ(applied->track_named("Music", TrackKind::audio)->clips.size(), 1u);

  const auto pop = placed(sounds.items[1], {std::nullopt, sec(1), false}, project);
  ASSERT_TRUE(pop) << pop.error();
  EXPECT_EQ(std::get<AddMediaArgs>(pop->commands[0].value).item.role, MediaRole::sfx);

  // The items were listed before the file went, so the listing is out of date here and the
  // placement has to find that out for itself.
  fs::remove(folder_.folder() / ".kit/acme/2/sounds/bed.m4a");
  const auto gone = placed(sounds.items[0], {std::nullopt, sec(1), false}, project);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("The kit's music bed can't be read: ")) << gone.error();
}

// Builds the overlays folder before anything in this process asks for it.
class LibraryOverlays : public LibraryPlace {
 protected:
  // The base class is built first, so the scratch home is in place when the folder is asked for.
  // The path it returns isn't needed here.
  LibraryOverlays() { (void)testing::overlays_folder(); }

  fs::path copied() const { return folder_.folder() / "assets/overlays/amber-leak.mp4"; }
  std::vector<std::string> left_in_overlays() const {
    std::vector<std::string> names;
    // With an error code, a folder that doesn't exist gives an empty list instead of an exception.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder_.folder() / "assets/overlays", ignored))
      names.push_back(entry.path().filename().string());
    // Directory order isn't fixed, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LibraryOverlays, APlacedOverlayIsCopiedOnceAndLoops) {
  using namespace test_timeline;
  const Project project = test_timeline::timeline({video("scr", "Screen", RippleMode::cut)});
  const Item amber = item_of(ItemKind{ItemKind::Overlay{"amber-leak"}}, "Amber leak");
  // The order of the four commands matters: the clip needs its media and its track, and the layout
  // names the clip.
  const auto first = placed(amber, {std::nullopt, sec(2), false}, project);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->label, "Place Overlay");
  EXPECT_EQ(described(first->commands),
            "+media assets/overlays/amber-leak.mp4 graphic; +video Overlays follow; clip Amber leak on new1 place; "
            "layout fill");
  EXPECT_EQ(fs::file_size(copied()), fs::file_size(testing::overlays_folder() / "amber-leak.mp4"));
  EXPECT_EQ(left_in_overlays(), std::vector<std::string>{"amber-leak.mp4"}) << "no temporary file stays";

  // The positions used here and below hold because the project has no Overlays track yet, so an
  // addTrack stands second.
  const auto& inserted = std::get<InsertClipArgs>(first->commands[2].value);
  const Clip& clip = inserted.clip;
  EXPECT_EQ(clip.loop, true);
  EXPECT_EQ(clip.start, sec(2));
  EXPECT_EQ(clip.duration, sec(4));
  ASSERT_TRUE(clip.video);
  EXPECT_EQ(clip.video->blend, BlendMode::screen);
  EXPECT_EQ(clip.video->transform.position, (Point{0.5, 0.5}));
  // The layout is limited to the new clip by its id.
  EXPECT_EQ(std::get<ApplyLayoutArgs>(first->commands[3].value).clipIDs, std::vector<std::string>{clip.id});

  const auto after = app::timeline::preview(project, first->commands);
  ASSERT_TRUE(after) << after.error();
  // The time of the first copy is kept, so a second copy would show as a newer one.
  const auto stamp = fs::last_write_time(copied());
  // The first overlay covers 2 to 6 s, so the same spot needs another Overlays track, while the
  // placement at 10 s below finds the first one free.
  const auto second = placed(amber, {std::nullopt, sec(2), false}, *after);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(described(second->commands), "+video Overlays follow; clip Amber leak on new1 place; layout fill")
      << "the media item is reused and the busy track left alone";
  EXPECT_EQ(fs::last_write_time(copied()), stamp) << "a file of the same size is not copied again";
  const std::string overlays_track = after->track_named("Overlays", TrackKind::video)->id;
  EXPECT_EQ(described(placed(amber, {std::nullopt, sec(10), true}, *after)->commands),
            fmt::format("clip Amber leak on {} insert; layout fill", overlays_track));

  // Cutting the copy to 10 bytes leaves a file of the right name but the wrong size, as an
  // interrupted copy would.
  fs::resize_file(copied(), 10);
  ASSERT_TRUE(placed(amber, {std::nullopt, sec(10), false}, *after));
  EXPECT_EQ(fs::file_size(copied()), fs::file_size(testing::overlays_folder() / "amber-leak.mp4"))
      << "a file of another size is copied over";
}

TEST_F(LibraryOverlays, DroppedOnAnUnlockedFollowTrack) {
  using namespace test_timeline;
  // The Overlays track has its ripple off, not follow, and still takes what can't stay where it
  // was dropped: it is found by name.
  Project project =
      test_timeline::timeline({video("scr", "Screen", RippleMode::cut), video("fx", "FX", RippleMode::follow),
                               video("lk", "Locked", RippleMode::follow), video("ov", "Overlays", RippleMode::off)});
  project.videoTracks[2].locked = true;
  const Item amber = item_of(ItemKind{ItemKind::Overlay{"amber-leak"}}, "Amber leak");
  const struct {
    const char* track;
    const char* on;
  } cases[] = {{"fx", "fx"}, {"scr", "ov"}, {"lk", "ov"}, {"nope", "ov"}};
  for (const auto& c : cases) {
    const auto batch = placed(amber, {c.track, sec(0), false}, project);
    ASSERT_TRUE(batch) << batch.error();
    // The clip is the second command only while no track is added. If one were, std::get would
    // throw, so this also checks that the existing track is used.
    EXPECT_EQ(std::get<InsertClipArgs>(batch->commands[1].value).trackID, c.on) << c.track;
  }
}

TEST_F(LibraryOverlays, RefusalsLeaveNothingHalfCopied) {
  const Project project = Project::create("p");
  const auto overlay_item = [](const char* id, const char* name) {
    return item_of(ItemKind{ItemKind::Overlay{id}}, name);
  };
  // An unknown overlay is named by its id, as there is nothing else to call it; the one missing
  // from the build is named by the item.
  EXPECT_EQ(placed_text(overlay_item("nope", "Nope"), {}, project), "refused: There's no overlay called nope.");
  EXPECT_EQ(placed_text(overlay_item("sunburst", "Sunburst"), {}, project),
            "refused: Sunburst isn't in this build of Nimbrello.");

  // The copy can't be moved onto a folder of that name: the temporary goes with the refusal.
  fs::create_directories(copied() / "inside");
  const std::string onto_folder = placed_text(overlay_item("amber-leak", "Amber leak"), {}, project);
  EXPECT_TRUE(onto_folder.starts_with("refused: Amber leak couldn't be copied into the project: ")) << onto_folder;
  // The one name left is the folder made above, so no temporary file stayed beside it.
  EXPECT_EQ(left_in_overlays(), std::vector<std::string>{"amber-leak.mp4"});
  // The tree has to go before the next case, which needs a plain file under the name "assets".
  fs::remove_all(folder_.folder() / "assets");

  // "assets" is a file, so the overlays folder can't be made (a read-only folder doesn't bind the superuser).
  testing::write_text(folder_.folder() / "assets", "not a folder");
  const std::string unwritable = placed_text(overlay_item("amber-leak", "Amber leak"), {}, project);
  EXPECT_TRUE(unwritable.starts_with("refused: The project's folder can't be written: ")) << unwritable;
  // The text is 12 bytes long, so the size shows that the refused placement left the file as it
  // was.
  EXPECT_EQ(fs::file_size(folder_.folder() / "assets"), 12u);
}

// The built-in sounds come from the process's one asset library: the first opening that succeeds is kept.
TEST_F(LibraryPlace, BuiltInSoundsComeThroughTheAssetLibrary) {
  // The library opened here is kept by the process, so its folder has to outlive this test; a
  // member or a plain local would be removed while still in use.
  static const testing_support::ScratchFolder library_root("library-asset-root");  // open for the whole process
  home_.set("CORVELIN_SOUNDS", (checkout::source() / "resources/sounds").string());
  home_.set("SV_ENGINE_ASSETS_OFFLINE", "1");
  home_.set("SV_ENGINE_ASSETS_ROOT", std::nullopt);
  // With no root set, the first call is expected to fail and say why. That failure must not be
  // kept, or the call after the root is set couldn't succeed.
  auto refused = asset_library();
  if (!refused) {
    EXPECT_FALSE(refused.error().empty());
    home_.set("SV_ENGINE_ASSETS_ROOT", library_root.path().string());
  }  // else another test of this process opened it already
  const auto opened = asset_library();
  ASSERT_TRUE(opened) << opened.error();
  // The root is taken away again, so the next call can only succeed by returning the library
  // opened before; the pointer comparison confirms that.
  home_.set("SV_ENGINE_ASSETS_ROOT", std::nullopt);
  const auto again = asset_library();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), opened->get()) << "the opened library is kept";

  const Project project = Project::create("p");
  const Group sounds = built_in_sounds();
  ASSERT_EQ(sounds.items.size(), 3u);
  const auto batch = placed(sounds.items[2], {std::nullopt, sec(1), false}, project);
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(batch->label, "Place Sound");
  ASSERT_FALSE(batch->commands.empty());
  const MediaItem& added = std::get<AddMediaArgs>(batch->commands[0].value).item;
  EXPECT_EQ(added.role, MediaRole::sfx);
  // The item's path is resolved against the project's folder, so this shows that the sound was
  // copied there and not just referred to.
  EXPECT_TRUE(fs::exists(folder_.url_for_path(added.path))) << added.path;
  const auto applied = app::timeline::preview(project, batch->commands);
  ASSERT_TRUE(applied) << applied.error();

  // An id that names no sound has to come back as a refusal; its wording isn't fixed here.
  const Item missing = item_of(ItemKind{ItemKind::Sound{"builtin:no-such-sound"}}, "No such sound");
  EXPECT_TRUE(placed_text(missing, {}, project).starts_with("refused: ")) << placed_text(missing, {}, project);
}

}  // namespace
}  // namespace corvelin::app::library_tabs::place
