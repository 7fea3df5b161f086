/*
 * Checks which groups and items each Library sub-tab lists, how a search narrows them and how an
 * id leads back to its item. The fixture pins a kit to one project inside a scratch home and takes
 * the built-in sounds from the checkout, so expected lists are written out exactly, order
 * included. Tests that want the kit use shown(), which passes the scratch home as the kit folder;
 * those that want it absent call groups_in or find_in with nullopt.
 */
#include "app/library_tabs/groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/library_tabs/testing/library_fixture.h"
#include "core/files/testing/scratch_home.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"

namespace corvelin::app::library_tabs {
namespace {

using testing::media;

std::vector<std::string> titles_of(const std::vector<Group>& groups) {
  std::vector<std::string> out;
  for (const Group& group : groups) out.push_back(group.title);
  return out;
}

// Runs the items of successive groups together without marking where one ends, so titles have to
// be checked apart.
std::vector<std::string> ids_of(const std::vector<Group>& groups) {
  std::vector<std::string> out;
  for (const Group& group : groups)
    for (const Item& item : group.items) out.push_back(item.id);
  return out;
}

// A project with a file of every kind, following a kit that has a music bed and a whoosh, with the built-in
// sounds beside it and no template library.
class LibraryGroups : public ::testing::Test {
 protected:
  LibraryGroups() : home_("library-groups") {
    (void)testing::overlays_folder();
    home_.set("SV_ENGINE_ASSETS_ROOT", std::nullopt);
    home_.set("CORVELIN_SOUNDS", (checkout::source() / "resources/sounds").string());
    project_ = Project::create("p");
    // No role occurs twice, so an id under the wrong sub-tab points straight at the rule that
    // misplaced it.
    project_.media = {media("cam", "rec/camera.mov", MediaKind::video, MediaRole::camera, 30),
                      media("br", "broll/street.mov", MediaKind::video, MediaRole::broll, 12),
                      media("img", "pics/Caf\u00e9 sign.png", MediaKind::image, MediaRole::image),
                      media("oth", "other/interview.wav", MediaKind::audio, MediaRole::other, 20),
                      media("sfx", "sfx/boom.wav", MediaKind::audio, MediaRole::sfx, 1),
                      media("mus", "music/theme.m4a", MediaKind::audio, MediaRole::music, 90)};
    // Has to follow the assignments above: Project::create replaces the whole of project_, so
    // anything recorded in it earlier would be lost.
    testing::pin_kit(home_.root(), project_, {{"bed", "sounds/bed.m4a", -18}, {"whoosh", "sounds/whoosh.m4a", 0}});
  }

  std::vector<Group> shown(Tab tab, std::string_view sub, std::string_view search = "") {
    return groups_in(tab, sub, project_, search, home_.root());
  }

  ScratchHome home_;
  Project project_;
};

// An empty title list means the sub-tab yields no groups at all. An unknown Media sub-tab falls
// back to the same groups as All.
TEST_F(LibraryGroups, EachSubTabShowsItsSources) {
  const struct {
    Tab tab;
    const char* sub;
    std::vector<std::string> titles;
  } cases[] = {
      {Tab::Media, "Stock", {}},
      {Tab::Media, "Generated", {}},
      {Tab::Media, "Takes", {"Takes"}},
      {Tab::Media, "B-roll", {"B-roll"}},
      {Tab::Media, "Images", {"Images"}},
      {Tab::Media, "Other", {"Other"}},
      {Tab::Media, "All", {"Takes", "B-roll", "Images", "Other"}},
      {Tab::Media, "no such sub-tab", {"Takes", "B-roll", "Images", "Other"}},
      {Tab::Script, "Lines", {}},
      {Tab::Script, "Words", {}},
      {Tab::Text, "Titles", {"Titles"}},
      {Tab::Text, "Captions", {"Caption styles"}},
      {Tab::Text, "Fonts", {}},
      {Tab::Effects, "Effects", {"Picture", "Light", "Camera", "Sound"}},
      {Tab::Effects, "Overlays", {"Light leaks", "Film textures"}},
      {Tab::Effects, "Transitions", {"Transitions"}},
      {Tab::Graphics, "Brand blocks", {"Brand blocks \u00b7 Acme v2", "Kit sounds \u00b7 Acme v2"}},
      {Tab::Graphics, "Templates", {"Templates \u00b7 Acme v2"}},
      {Tab::Graphics, "Section cards", {"Section cards"}},
      {Tab::Graphics, "Stickers", {}},
      {Tab::Graphics, "Icons", {}},
      {Tab::Audio, "Music", {"Kit sounds \u00b7 Acme v2", "This project"}},
      {Tab::Audio, "SFX", {"Kit sounds \u00b7 Acme v2", "This project", "Built in"}},
      {Tab::Brands, "All kits", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles_of(shown(c.tab, c.sub)), c.titles) << tab_label(c.tab) << " " << c.sub;

  // The kit's two sounds are split by role: bed goes to Music and whoosh to SFX, while Brand
  // blocks lists both. Project audio splits by role too, so interview.wav, whose role is other, is
  // in neither list.
  EXPECT_EQ(ids_of(shown(Tab::Audio, "Music")), (std::vector<std::string>{"kitsound:bed", "file:mus"}));
  EXPECT_EQ(ids_of(shown(Tab::Audio, "SFX")),
            (std::vector<std::string>{"kitsound:whoosh", "file:sfx", "sound:card-whoosh-in", "sound:card-whoosh-out",
                                      "sound:swoosh"}));
  EXPECT_EQ(
      ids_of(shown(Tab::Graphics, "Brand blocks")),
      (std::vector<std::string>{"block:section", "block:label", "block:callout", "kitsound:bed", "kitsound:whoosh"}));
}

// The check runs one way: a sub-tab whose groups change must not claim to follow the project
// alone, but one whose groups stay equal may answer either way, since this project may hold
// nothing that reveals the dependence.
TEST_F(LibraryGroups, SubTabsSaidToFollowTheProjectAloneReadNeitherTheKitNorTheDisk) {
  // Each sub-tab's groups with the kit and the built-in sounds, then without the kit folder and with the
  // built-in sounds' folder emptied: a sub-tab that a list may keep for its snapshot must show the same.
  std::vector<std::vector<Group>> before;
  for (Tab tab : kTabs)
    for (std::string_view sub : sub_tabs(tab)) before.push_back(shown(tab, sub, "a"));
  // The scratch home exists but isn't laid out as a sounds folder, so no built-in sound is found
  // there.
  home_.set("CORVELIN_SOUNDS", home_.root().string());
  std::size_t at = 0;
  int kept = 0;
  for (Tab tab : kTabs) {
    for (std::string_view sub : sub_tabs(tab)) {
      // The index relies on this loop visiting tabs and sub-tabs in the same order as the one that
      // filled before; changing just one of them would pair up unrelated lists.
      const std::vector<Group>& with = before[at++];
      const std::vector<Group> without = groups_in(tab, sub, project_, "a", std::nullopt);
      if (with != without) {
        EXPECT_FALSE(from_project_alone(tab, sub)) << tab_label(tab) << " " << sub;
      }
      if (from_project_alone(tab, sub)) ++kept;
    }
  }
  // Fixed answers on both sides keep the loop above from passing with a function that gives one
  // answer for every sub-tab.
  EXPECT_TRUE(from_project_alone(Tab::Media, "All"));
  EXPECT_FALSE(from_project_alone(Tab::Audio, "Music"));
  EXPECT_FALSE(from_project_alone(Tab::Graphics, "Brand blocks"));
  EXPECT_GT(kept, 0);
}

TEST_F(LibraryGroups, WithoutAKitFolderThereAreNoKitSounds) {
  // The heading still names the kit and its version without the folder; just the second group,
  // made of the kit's sounds, is gone.
  EXPECT_EQ(titles_of(groups_in(Tab::Graphics, "Brand blocks", project_, "", std::nullopt)),
            std::vector<std::string>{"Brand blocks \u00b7 Acme v2"});
  EXPECT_EQ(titles_of(groups_in(Tab::Audio, "Music", project_, "", std::nullopt)),
            std::vector<std::string>{"This project"});
  // With no kit folder, no project media and no built-in sounds, the three sources of SFX are
  // empty at once, so no heading may remain.
  home_.set("CORVELIN_SOUNDS", home_.root().string());
  EXPECT_EQ(titles_of(groups_in(Tab::Audio, "SFX", Project::create("empty"), "", std::nullopt)),
            std::vector<std::string>{})
      << "groups without items are dropped";
}

// Matching is by substring after trimming and case folding: GLOW between blanks finds light:glow,
// and a blank search narrows nothing. Folding reaches past ASCII, so CAFÉ finds Café, but accents
// count, so cafe doesn't.
TEST_F(LibraryGroups, SearchKeepsItemsWhoseNameOrDetailHoldsIt) {
  const struct {
    Tab tab;
    const char* sub;
    const char* search;
    std::vector<std::string> ids;
  } cases[] = {
      {Tab::Effects, "Transitions", "0.7", {"transition:push", "transition:slide"}},
      {Tab::Effects, "Effects", "  GLOW\t", {"light:glow"}},
      {Tab::Media, "All", "STREET", {"file:br"}},
      {Tab::Media, "All", "camera", {"take:cam"}},
      {Tab::Media, "All", "CAF\u00c9", {"file:img"}},
      {Tab::Media, "All", "cafe", {}},
      {Tab::Audio, "Music", "under speech", {"kitsound:bed"}},
      {Tab::Graphics, "Section cards", "   ", {"card:section"}},
      {Tab::Graphics, "Section cards", "marker and", {"card:section"}},
      {Tab::Graphics, "Section cards", "markers", {}},
  };
  for (const auto& c : cases) {
    const std::vector<Group> groups = shown(c.tab, c.sub, c.search);
    EXPECT_EQ(ids_of(groups), c.ids) << '"' << c.search << '"';
    // An empty group adds nothing to ids_of, so the id comparison alone wouldn't reveal one.
    for (const Group& group : groups) EXPECT_FALSE(group.items.empty()) << group.title;
  }
  EXPECT_EQ(titles_of(shown(Tab::Effects, "Effects", "glow")), std::vector<std::string>{"Light"});
}

// Neither undecodable bytes nor a 500-letter name may keep an item from being found. The other
// names hold no bad bytes, so the 0xFF search picks out bad alone.
TEST_F(LibraryGroups, NamesOfAnyBytesAreSearched) {
  const std::string long_name(500, 'x');
  project_.media.push_back(media("bad", "broll/\xff\xfe\xc3.mov", MediaKind::video, MediaRole::broll, 2));
  project_.media.push_back(media("long", "broll/" + long_name + ".mov", MediaKind::video, MediaRole::broll, 2));
  EXPECT_EQ(ids_of(shown(Tab::Media, "B-roll", "XXXX")), std::vector<std::string>{"file:long"});
  EXPECT_EQ(ids_of(shown(Tab::Media, "B-roll", "\xff")), std::vector<std::string>{"file:bad"})
      << "bad bytes on both sides read as U+FFFD";
  EXPECT_EQ(ids_of(shown(Tab::Media, "B-roll", ".MOV")),
            (std::vector<std::string>{"file:br", "file:bad", "file:long"}));
}

TEST_F(LibraryGroups, FindInLooksItemsUpById) {
  const auto found = find_in(project_, "card:section", std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Section card");
  EXPECT_TRUE(std::holds_alternative<ItemKind::SectionCard>(found->kind.value));

  const auto take = find_in(project_, "take:cam", std::nullopt);
  ASSERT_TRUE(take);
  // std::get throws on any other case, so this checks the item's kind along with its value.
  EXPECT_EQ(std::get<ItemKind::Take>(take->kind.value).media_ids, std::vector<std::string>{"cam"});
  EXPECT_EQ(find_in(project_, "transition:zoom", std::nullopt)->name, "Zoom");

  EXPECT_FALSE(find_in(project_, "kitsound:bed", std::nullopt)) << "kit sounds need the kit folder";
  const auto bed = find_in(project_, "kitsound:bed", home_.root());
  ASSERT_TRUE(bed);
  EXPECT_EQ(std::get<ItemKind::KitSound>(bed->kind.value).role, "bed");

  // Deleting from a copy leaves project_ whole, so the same id can be looked up in both: the
  // answer follows the project passed in.
  Project deleted = project_;
  std::erase_if(deleted.media, [](const MediaItem& item) { return item.id == "br"; });
  EXPECT_TRUE(find_in(project_, "file:br", std::nullopt));
  EXPECT_FALSE(find_in(deleted, "file:br", std::nullopt));
  // These fail in different ways: an empty id, a kind word with nothing after it, and a kind word
  // with an identifier that doesn't exist. The kit folder is passed so that its absence can't be
  // the cause.
  for (const char* unknown : {"", "file:", "card:", "card:other", "title:nope", "template:my/nope", "overlay:nope",
                              "sound:nope", "light:", "camera-move:spin", "block:nope", "caption:nope"})
    EXPECT_FALSE(find_in(project_, unknown, home_.root())) << unknown;
}

}  // namespace
}  // namespace corvelin::app::library_tabs
