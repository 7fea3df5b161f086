/*
 * Checks the groups the Library panel lists, from the project's takes and files through the
 * built-in catalogues to brand kits and sounds. A test builds a Project or a list of media in
 * memory, or writes a kit under a scratch home, calls one source, and flattens the returned Group
 * into strings, so a whole group compares in one step and a failure shows its rows. What the
 * strings leave out, such as the typed value in kind, is read with std::get, which throws if the
 * item holds another kind. Kit sounds are remembered for the life of the process and environment
 * variables select folders, so in those tests the order of the steps is part of the check.
 */
#include "app/library_tabs/sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/graphics/template_library.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "core/files/testing/scratch_home.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/testing/checkout.h"

namespace corvelin::app::library_tabs {
namespace {

namespace fs = std::filesystem;
using testing::media;

// "id | name | detail | goes on", and the length in seconds when there is one.
std::string line(const Item& item) {
  // The four text fields are printed even when empty, so a field never shifts into its neighbour's
  // place in an expected row.
  std::string out = fmt::format("{} | {} | {} | {}", item.id, item.name, item.detail, item.goes_on);
  // Prints the stored number and not the tile's text: cutSlide reads "0.6 s" in its detail but
  // ends in 0.57 here. A whole number prints without a decimal part, so 3.0 gives "3".
  if (item.length) out += fmt::format(" | {}", *item.length);
  return out;
}

// Keeps the group's order, so comparing the result with a list also checks sorting, missing items
// and extra ones.
std::vector<std::string> lines(const Group& group) {
  std::vector<std::string> out;
  for (const Item& item : group.items) out.push_back(line(item));
  return out;
}

// For groups where only membership and order matter, so that rewording a name or a detail doesn't
// break the test.
std::vector<std::string> ids(const Group& group) {
  std::vector<std::string> out;
  for (const Item& item : group.items) out.push_back(item.id);
  return out;
}

// The switch to minutes is decided on the unrounded length: 59.96 is below 60, stays in the
// decimal form and rounds to "60.0 s". From a minute on, fractions are cut and not rounded, so
// 3599.99 gives "59:59", and there is no hour field, so 36000 gives "600:00".
TEST(LibraryLengths, MinutesFromSixtySecondsOn) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {125.7, "2:05"}, {4.26, "4.3 s"},    {59.96, "60.0 s"}, {60, "1:00"},
      {0, "0.0 s"},    {3599.99, "59:59"}, {36000, "600:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(length_text(Time::from_seconds(c.seconds)), c.text) << c.seconds;
}

// Both separators count on every platform, and the last one of either kind wins: "a/b\c" gives
// "c". A path ending in a separator has an empty last part, and one without a separator is
// returned whole.
TEST(LibraryFileNames, LastPartAtEitherSlash) {
  EXPECT_EQ(path_file_name("recordings/take 1.mov"), "take 1.mov");
  EXPECT_EQ(path_file_name("C:\\clips\\b.mp4"), "b.mp4");
  EXPECT_EQ(path_file_name("a/b\\c"), "c");
  EXPECT_EQ(path_file_name("plain"), "plain");
  EXPECT_EQ(path_file_name("folder/"), "");
}

TEST(LibraryTakes, WhatFilesSortsScreenBeforeMicBeforeFileBeforeCamera) {
  Project project = Project::create("t");
  // The word for a file comes from its role and kind, not from its id: "mic" is audio with the
  // role other and reads "file", while "voice" is audio with the camera role and reads "mic".
  project.media = {media("cam", "c.mov", MediaKind::video, MediaRole::camera),
                   media("cam2", "c2.mov", MediaKind::video, MediaRole::camera),
                   media("scr", "s.mov", MediaKind::video, MediaRole::screen),
                   media("mic", "m.wav", MediaKind::audio, MediaRole::other),
                   media("mus", "bed.m4a", MediaKind::audio, MediaRole::music),
                   media("voice", "camera/seg-001.mov", MediaKind::audio, MediaRole::camera)};
  // For the ids mic, mus, cam, scr the words are file, file, camera, screen; sorted descending
  // with the repeat dropped they give "screen + file + camera". Ids the project doesn't have add
  // nothing, so a list of only such ids gives an empty string.
  const struct {
    std::vector<std::string> ids;
    const char* summary;
  } cases[] = {
      {{"cam", "scr"}, "screen + camera"},
      {{"cam", "mic"}, "file + camera"},
      {{"cam", "cam2"}, "camera"},
      {{"mic", "mus", "cam", "scr"}, "screen + file + camera"},
      {{"gone", "scr"}, "screen"},
      {{"gone"}, ""},
      // The recorder keeps a microphone-only take as the camera's source without a picture.
      {{"scr", "voice"}, "screen + mic"},
      {{"voice", "cam"}, "mic + camera"},
  };
  for (const auto& c : cases) EXPECT_EQ(what_files(project, c.ids), c.summary) << fmt::format("{}", c.ids.size());
}

TEST(LibraryTakes, ProductionTakesThenLooseRecordingsByTakeId) {
  Project project = Project::create("t");
  // The order matters twice: the takeID lines below pick entries by index, and loose recordings
  // are expected in this order. br9 is there to show that b-roll doesn't become a take.
  project.media = {media("cam1", "takes/1/camera.mov", MediaKind::video, MediaRole::camera, 125.7),
                   media("scr1", "takes/1/screen.mov", MediaKind::video, MediaRole::screen, 125.7),
                   media("cam3", "takes/3/camera.mov", MediaKind::video, MediaRole::camera, 4.26),
                   media("mic5", "takes/5/mic.wav", MediaKind::audio, MediaRole::other, 2),
                   media("cam6", "loose/a.mov", MediaKind::video, MediaRole::camera, 59.96),
                   media("scr7", "loose/b.mov", MediaKind::video, MediaRole::screen),
                   media("cam8", "loose\\c.mov", MediaKind::video, MediaRole::camera, 60),
                   media("br9", "broll.mov", MediaKind::video, MediaRole::broll, 3)};
  // Indexes 4 and 6 are cam6 and cam8, with scr7 between them, so the two must be joined by their
  // take id and not by being neighbours. Inserting media before them would move the id to other
  // files.
  project.media[4].takeID = "tk_a";
  project.media[6].takeID = "tk_a";
  Production production;
  // Files are passed by id only, so a take can name media the project lacks, as tk_2 and tk_3 do.
  const auto take = [](std::string id, std::int64_t number, std::vector<std::string> media_ids, double seconds) {
    ProductionTake t;
    t.id = std::move(id);
    t.take = number;
    t.mediaIDs = std::move(media_ids);
    t.duration = Time::from_seconds(seconds);
    return t;
  };
  production.takes.push_back(take("tk_1", 1, {"cam1", "scr1"}, 125.7));
  // Changes the take pushed just before, so it has to stay directly below that push. Only the last
  // part of this path, recording.json, is expected in the detail.
  production.takes.back().recording = "Recordings/Take 1/recording.json";
  production.takes.push_back(take("tk_2", 2, {"gone1", "gone2"}, 30));
  production.takes.push_back(take("tk_3", 3, {"cam3", "gone3"}, 4.26));
  production.takes.back().status = ProductionTakeStatus::rejected;
  production.takes.push_back(take("tk_5", 5, {"mic5"}, -1));
  // Stores a copy, so the takes must be complete by now; later changes to the local production
  // would not reach the project.
  project.production = production;

  const Group group = takes(project);
  EXPECT_EQ(group.title, "Takes");
  // tk_2 is left out because both its files are gone, while tk_3 stays with the one file left. For
  // tk_3 "rejected" stands where the file words would be, and tk_5 shows no length because its
  // duration is -1. The joined tk_a takes its name and length from cam6: 59.96, not cam8's 60.
  // scr7 has no take id, so its own media id is used. Files already in a production take aren't
  // listed again as loose ones.
  EXPECT_EQ(lines(group),
            (std::vector<std::string>{
                "take:tk_1 | Take 1 | 2:05 \u00b7 recording.json \u00b7 screen + camera | screen + camera | "
                "125.7",
                "take:tk_3 | Take 3 | 4.3 s \u00b7 rejected | camera | 4.26",
                "take:tk_5 | Take 5 | file | file",
                "take:tk_a | a.mov | 60.0 s \u00b7 camera | camera | 59.96",
                "take:scr7 | b.mov | screen | screen",
            }));
  // Stops the test on a wrong count, since the lines below index the items and would otherwise
  // read past the end.
  ASSERT_EQ(group.items.size(), 5u);
  const auto& first = std::get<ItemKind::Take>(group.items[0].kind.value);
  EXPECT_EQ(first.media_ids, (std::vector<std::string>{"cam1", "scr1"}));
  EXPECT_EQ(group.items[0].picture, "takes/1/camera.mov");
  EXPECT_EQ(group.items[0].from, kThisProject);
  EXPECT_TRUE(std::get<ItemKind::Take>(group.items[1].kind.value).rejected);
  // gone3 is dropped from the item's ids too, not just from its text, so whoever uses the item
  // gets only media the project has.
  EXPECT_EQ(std::get<ItemKind::Take>(group.items[1].kind.value).media_ids, std::vector<std::string>{"cam3"});
  EXPECT_EQ(group.items[2].picture, std::nullopt) << "a take of sound alone has no picture";
  EXPECT_EQ(std::get<ItemKind::Take>(group.items[3].kind.value).media_ids, (std::vector<std::string>{"cam6", "cam8"}))
      << "loose files of one take id are one take";
}

TEST(LibraryFiles, EachFilterListsItsFiles) {
  // The mixed entries draw the borders between groups: a sticker that is a video, a graphic that
  // is a still, and sfx2, a still with the sound effect role.
  std::vector<MediaItem> files_of_project = {
      media("img", "pics/a.png", MediaKind::image, MediaRole::image),
      media("stk", "stickers/wave.mov", MediaKind::video, MediaRole::sticker, 3),
      media("sfx", "sfx/boom.wav", MediaKind::audio, MediaRole::sfx),
      media("sfx2", "sfx/ding.wav", MediaKind::image, MediaRole::sfx),
      media("br", "broll/street.mov", MediaKind::video, MediaRole::broll, 12.5),
      media("gfx", "gfx/logo.png", MediaKind::image, MediaRole::graphic),
      media("oth", "other/talk.wav", MediaKind::audio, MediaRole::other, 61),
      media("mus", "music/bed.m4a", MediaKind::audio, MediaRole::music, 200),
  };
  // Groups may overlap: sfx2 is listed under Images for its kind and under sound effects for its
  // role, with "SFX" as its destination in both. gfx goes to Images and not to B-roll, because
  // B-roll leaves out stills.
  const struct {
    FileFilter filter;
    const char* title;
    std::vector<std::string> lines;
  } cases[] = {
      {FileFilter::broll, "B-roll", {"file:br | street.mov | 12.5 s | B-roll | 12.5"}},
      {FileFilter::image,
       "Images",
       {"file:img | a.png | Image | B-roll", "file:stk | wave.mov | 3.0 s | B-roll | 3",
        "file:sfx2 | ding.wav | Image | SFX", "file:gfx | logo.png | Image | B-roll"}},
      {FileFilter::other, "Other", {"file:oth | talk.wav | 1:01 | B-roll | 61"}},
      {FileFilter::sound_effects,
       "This project",
       {"file:sfx | boom.wav | Image | SFX", "file:sfx2 | ding.wav | Image | SFX"}},
      {FileFilter::music, "This project", {"file:mus | bed.m4a | 3:20 | Music | 200"}},
  };
  for (const auto& c : cases) {
    const Group group = files(files_of_project, c.filter);
    EXPECT_EQ(group.title, c.title);
    EXPECT_EQ(lines(group), c.lines) << c.title;
  }
  const Group images = files(files_of_project, FileFilter::image);
  EXPECT_EQ(images.items[0].picture, "pics/a.png") << "a still shows itself";
  EXPECT_EQ(std::get<ItemKind::File>(images.items[0].kind.value).role, MediaRole::image);
  // Sound has nothing to show, so the picture is absent and not an empty path.
  EXPECT_EQ(files(files_of_project, FileFilter::music).items[0].picture, std::nullopt);

  std::vector<MediaItem> strange = {media("neg", "x.mov", MediaKind::video, MediaRole::broll, -3)};
  // The -3 is dropped before anything is formatted: the detail falls back to the text used for
  // files without a length, and the row has no number at its end.
  EXPECT_EQ(lines(files(strange, FileFilter::broll)), std::vector<std::string>{"file:neg | x.mov | Image | B-roll"})
      << "a negative length is no length";
}

TEST(LibraryCatalogues, TitlesLeaveOutCaptionStyles) {
  const Group group = titles();
  ASSERT_FALSE(group.items.empty());
  // The rule is checked on each preset instead of against a fixed list, so adding a title preset
  // doesn't break the test. The ASSERT above keeps an empty group from passing unnoticed.
  for (const Item& item : group.items) {
    const auto& preset = std::get<ItemKind::Title>(item.kind.value).preset;
    EXPECT_NE(preset, "caption");
    EXPECT_FALSE(preset.starts_with("sv-")) << preset;
    EXPECT_EQ(item.id, "title:" + preset);
    EXPECT_EQ(item.length, 4.0);
  }
  EXPECT_NE(std::find(ids(group).begin(), ids(group).end(), "title:label"), ids(group).end());
}

TEST(LibraryCatalogues, CaptionStylesMarkTheOneInUse) {
  Project project = test_timeline::timeline({test_timeline::video(
      "v", "Captions", RippleMode::follow, {test_timeline::text_clip("c", 0, 2, "Hello there")})});
  // The style in use is read from the project's caption clip, so its preset is set before the
  // group is built.
  std::get<TextContent>(project.videoTracks[0].clips[0].content.value).preset = "sv-mono";
  const Group group = caption_styles(project);
  EXPECT_EQ(group.title, "Caption styles");
  std::vector<std::string> used;
  for (const Item& item : group.items)
    if (item.in_use) used.push_back(item.id);
  // Comparing the whole list also proves that no second style is marked.
  EXPECT_EQ(used, std::vector<std::string>{"caption:sv-mono"});
  EXPECT_EQ(line(group.items[0]), "caption:sv-highlight | Highlight | Applies to the captions | The captions");
  // Binding to the member of the returned Group keeps that whole temporary alive until the loop
  // ends.
  for (const Item& item : caption_styles(Project::create("none")).items) EXPECT_FALSE(item.in_use);
}

TEST(LibraryCatalogues, EffectsOfOneDomainWithoutTheColourTools) {
  const Group picture = effects(EffectDefinitionDomain::video);
  const Group sound = effects(EffectDefinitionDomain::audio);
  EXPECT_EQ(picture.title, "Picture");
  EXPECT_EQ(sound.title, "Sound");
  ASSERT_FALSE(picture.items.empty());
  ASSERT_FALSE(sound.items.empty());
  // Counts both domains together, to be compared with the size of the registry after the loops.
  std::size_t listed = 0;
  for (const Group* group : {&picture, &sound}) {
    for (const Item& item : group->items) {
      const std::string& type = std::get<ItemKind::Effect>(item.kind.value).effect_type;
      for (const char* tool : {"hsl", "lut", "colorAdjust", "colorWheels"}) EXPECT_NE(type, tool);
      // Looks the type up again in the registry, so an item whose type has no definition fails
      // here. It is an ASSERT because the next line dereferences the pointer.
      const EffectDefinition* definition = EffectRegistry::standard().definition(type);
      ASSERT_NE(definition, nullptr) << type;
      EXPECT_EQ(definition->domain, group == &picture ? EffectDefinitionDomain::video : EffectDefinitionDomain::audio);
      EXPECT_EQ(item.goes_on, "What's selected");
      ++listed;
    }
  }
  // Together with the loop's check that none of the four tools is listed, this catches an effect
  // that appears in neither group. A new colour tool needs both the list above and this number
  // changed.
  EXPECT_EQ(listed + 4, EffectRegistry::built_in().size()) << "only the four colour tools are left out";
}

TEST(LibraryCatalogues, TransitionsAreNamedFromTheirTypes) {
  EXPECT_EQ(lines(transitions()),
            (std::vector<std::string>{
                "transition:dissolve | Dissolve | 0.5 s | The cut nearest the playhead | 0.5",
                "transition:fadeToBlack | Fade to black | 1.1 s | The cut nearest the playhead | 1.1",
                "transition:fadeFromBlack | Fade from black | 1.1 s | The cut nearest the playhead "
                "| 1.1",
                "transition:push | Push | 0.7 s | The cut nearest the playhead | 0.7",
                "transition:slide | Slide | 0.7 s | The cut nearest the playhead | 0.7",
                "transition:cutSlide | Cut slide | 0.6 s | The cut nearest the playhead | 0.57",
                "transition:wipe | Wipe | 0.6 s | The cut nearest the playhead | 0.6",
                "transition:zoom | Zoom | 0.5 s | The cut nearest the playhead | 0.5",
            }));
  // Only capitals start a new word, and they become lower case after the first letter: "aBC"
  // splits before B and C into "A b c". A digit doesn't split, so "x2Y" gives "X2 y". An empty
  // name stays empty.
  EXPECT_EQ(transition_name(""), "");
  EXPECT_EQ(transition_name("aBC"), "A b c");
  EXPECT_EQ(transition_name("x2Y"), "X2 y");
}

TEST(LibraryCatalogues, OverlaysNeedTheirFolder) {
  // Passing the answer in lets both cases run whatever is installed. Without the folder the two
  // titled groups still come back, only without items.
  const std::vector<Group> missing = overlays(false);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].title, "Light leaks");
  EXPECT_EQ(missing[1].title, "Film textures");
  EXPECT_TRUE(missing[0].items.empty() && missing[1].items.empty());

  const std::vector<Group> shown = overlays(true);
  EXPECT_EQ(shown[0].items.size(), 6u);
  EXPECT_EQ(shown[1].items.size(), 4u);
  EXPECT_EQ(line(shown[0].items[0]),
            "overlay:amber-leak | Amber leak | Warm orange light spilling in from the right, drifting and breathing. "
            "\u00b7 Screen | Overlays (loops, Screen) | 4");
  EXPECT_EQ(shown[1].items.back().goes_on, "Overlays (loops, Multiply)");
}

TEST(LibraryCatalogues, LightsCamerasAndTheSectionCard) {
  // Ids are compared in order, so rearranging a catalogue fails here as well as adding to it.
  EXPECT_EQ(ids(lights()), (std::vector<std::string>{"light:glow", "light:spotlight"}));
  EXPECT_EQ(ids(camera_moves()), (std::vector<std::string>{"camera-move:push", "camera-move:drift", "camera-move:whip",
                                                           "camera-move:dollyZoom"}));
  EXPECT_EQ(std::get<ItemKind::CameraMove>(camera_moves().items[3].kind.value).move_id, "dollyZoom");
  EXPECT_EQ(lines(section_card()),
            std::vector<std::string>{"card:section | Section card | A section marker and its card | Graphics"});
}

TEST(LibraryKit, BrandBlocksAndTemplatesNameTheKit) {
  ScratchHome home("library-kit-titles");
  Project plain = Project::create("plain");
  Project kitted = Project::create("kitted");
  // Only the second project gets a kit, so the same calls can be compared with and without one.
  testing::pin_kit(home.root(), kitted, {});

  const Group own = brand_blocks(plain);
  EXPECT_EQ(own.title, "Brand blocks \u00b7 no kit on this project");
  EXPECT_EQ(lines(own), (std::vector<std::string>{
                            "block:section | Section card | Draws in its own colours until a kit is applied | Graphics",
                            "block:label | Label | Draws in its own colours until a kit is applied | Text | 4",
                            "block:callout | Pop callout | Draws in its own colours until a kit is applied | Text | 4",
                        }));
  // The kit changes the title and the details, while the blocks keep their places: section card,
  // label, callout.
  const Group kit = brand_blocks(kitted);
  EXPECT_EQ(kit.title, "Brand blocks \u00b7 Acme v2");
  EXPECT_EQ(kit.items[0].detail, "Follows the kit: accent and its bands, background, heading font");
  EXPECT_EQ(kit.items[2].detail, "Follows the kit: heading font, text colour, box in the accent");
  EXPECT_TRUE(std::holds_alternative<ItemKind::SectionCard>(kit.items[0].kind.value));
  EXPECT_EQ(std::get<ItemKind::Title>(kit.items[1].kind.value).preset, "label");
  EXPECT_EQ(kit.items[1].from, kBrandKit);

  EXPECT_EQ(templates(plain).title, "Templates \u00b7 no kit on this project");
  const Group built_in = templates(kitted);
  EXPECT_EQ(built_in.title, "Templates \u00b7 Acme v2");
  // The expected values are taken from the packs themselves, so new or reworded templates need no
  // change here.
  ASSERT_EQ(built_in.items.size(), packs::graphics().size());
  const auto& first = packs::graphics().front();
  EXPECT_EQ(line(built_in.items[0]),
            fmt::format("template:{} | {} | {} | Graphics | {}", first.id, first.name, first.summary, first.length));
  EXPECT_EQ(std::get<ItemKind::Template>(built_in.items[0].kind.value).full_id, first.full_id());
}

TEST(LibraryKit, SavedTemplatesFromTheLibraryAndTheKit) {
  ScratchHome home("library-saved-templates");
  Project project = Project::create("p");
  testing::pin_kit(home.root() / "project", project, {});

  // Has to come before the variable is pointed at the scratch folder: with no assets root there is
  // no library to open, and no group is returned, not even the kit's, although a kit is pinned and
  // its folder is passed.
  home.set("SV_ENGINE_ASSETS_ROOT", std::nullopt);
  EXPECT_TRUE(saved_templates(project, home.root() / "project").empty()) << "the real library is never opened here";

  home.set("SV_ENGINE_ASSETS_ROOT", (home.root() / "assets").string());
  // The library lies in "templates" under the assets root set above, which is where
  // saved_templates must find what is written here.
  const TemplateLibrary mine{home.root() / "assets/templates"};
  graphic_templates::GraphicTemplate quote = *packs::graphic("quote");
  ASSERT_TRUE(mine.write(quote, std::nullopt));
  // The same template goes into both places on purpose. The prefix keeps the two apart: "my/quote"
  // from the library and "kit/acme/quote" from the kit.
  ASSERT_TRUE(TemplateLibrary{home.root() / "project/.kit/acme/2/templates"}.write(quote, std::nullopt));

  // Without a kit folder the kit's group is missing altogether, even though the project still
  // names its kit.
  const std::vector<Group> without_kit = saved_templates(project, std::nullopt);
  ASSERT_EQ(without_kit.size(), 1u);
  EXPECT_EQ(without_kit[0].title, "My templates");
  ASSERT_EQ(without_kit[0].items.size(), 1u);
  EXPECT_EQ(without_kit[0].items[0].id, "template:my/quote");
  EXPECT_EQ(without_kit[0].items[0].from, kMyTemplates);

  const std::vector<Group> with_kit = saved_templates(project, home.root() / "project");
  ASSERT_EQ(with_kit.size(), 2u);
  EXPECT_EQ(with_kit[1].title, "Kit templates \u00b7 Acme v2");
  ASSERT_EQ(with_kit[1].items.size(), 1u);
  EXPECT_EQ(with_kit[1].items[0].id, "template:kit/acme/quote");
  EXPECT_EQ(std::get<ItemKind::Template>(with_kit[1].items[0].kind.value).full_id, "kit/acme/quote");
  EXPECT_EQ(with_kit[1].items[0].from, kKit);
}

TEST(LibraryKit, KitSoundsAreReadOncePerFolder) {
  ScratchHome home("library-kit-sounds");
  // Comparing with a default Group checks the title as well as the items.
  EXPECT_EQ(kit_sound_items(Project::create("none"), home.root()), Group{}) << "no kit, no title, no items";

  Project project = Project::create("p");
  // Whoosh is passed first but bed is expected first, so the order of this argument is not the
  // order shown. The role decides the rest: bed goes to Music and its level reads "under speech",
  // whoosh goes to SFX.
  testing::pin_kit(home.root(), project, {{"whoosh", "sounds/whoosh.m4a", -3.5}, {"bed", "sounds/bed.m4a", -18}});
  const Group group = kit_sound_items(project, home.root());
  EXPECT_EQ(group.title, "Kit sounds \u00b7 Acme v2");
  EXPECT_EQ(lines(group), (std::vector<std::string>{
                              "kitsound:bed | Music bed | From kit \u00b7 bed.m4a \u00b7 -18 dB under speech | Music",
                              "kitsound:whoosh | Whoosh | From kit \u00b7 whoosh.m4a \u00b7 -3.5 dB | SFX",
                          }));
  const auto& bed = std::get<ItemKind::KitSound>(group.items[0].kind.value);
  EXPECT_EQ(bed.role, "bed");
  EXPECT_EQ(bed.level, -18);
  EXPECT_EQ(bed.path, (home.root() / ".kit/acme/2/sounds/bed.m4a").string());
  EXPECT_EQ(group.items[0].from, kBrandKit);

  // The first call has already read the folder, so the equal result below can only come from what
  // was remembered.
  fs::remove(home.root() / ".kit/acme/2/settings.json");
  EXPECT_EQ(kit_sound_items(project, home.root()), group) << "the folder was read once";

  // A folder that can't be read is remembered as holding no sounds.
  Project later = Project::create("later");
  // Needs a folder of its own: the kit under home.root() is already remembered and would answer
  // with its two sounds.
  testing::pin_kit(home.root() / "later", later, {{"pop", "sounds/pop.m4a", 0}});
  fs::remove(home.root() / "later/.kit/acme/2/kit.json");
  // This call must come while kit.json is gone, because it is the one that stores the empty
  // result.
  EXPECT_TRUE(kit_sound_items(later, home.root() / "later").items.empty());
  testing::write_text(home.root() / "later/.kit/acme/2/kit.json", R"({"id":"acme","name":"Acme","version":2})");
  // The file is back, but the folder isn't tried again, so the result stays empty for the rest of
  // the process.
  EXPECT_TRUE(kit_sound_items(later, home.root() / "later").items.empty());
}

TEST(LibrarySounds, BuiltInSoundsNeedTheirFolder) {
  ScratchHome home("library-built-in-sounds");
  // Points at the sounds in the source tree, so the test doesn't depend on what lies beside the
  // build.
  home.set("CORVELIN_SOUNDS", (checkout::source() / "resources/sounds").string());
  const Group group = built_in_sounds();
  EXPECT_EQ(group.title, "Built in");
  EXPECT_EQ(ids(group), (std::vector<std::string>{"sound:card-whoosh-in", "sound:card-whoosh-out", "sound:swoosh"}));
  EXPECT_EQ(std::get<ItemKind::Sound>(group.items[0].kind.value).asset_id, "builtin:card-whoosh-in");
  EXPECT_EQ(group.items[2].name, "Light swoosh");
  EXPECT_EQ(group.items[2].goes_on, "SFX");

  // The new folder takes effect at once in the same process: unlike the kit sounds, the built-in
  // ones are looked up on each call.
  home.set("CORVELIN_SOUNDS", home.root().string());
  EXPECT_TRUE(built_in_sounds().items.empty());
}

}  // namespace
}  // namespace corvelin::app::library_tabs
