/*
 * Checks the New project sheet and `create` against a scratch home with two kits, one with a voice
 * chain and one without. The sheet tests set its fields directly, as a user's choices would, and
 * compare the exact texts. The `create` tests then look at the disk: what is left in the projects
 * folder, what the package and its twin hold, and which path the kit library recorded.
 */
#include "app/kit_editor/new_project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "api/kits/kit_library.h"
#include "core/files/testing/scratch_home.h"
#include "core/files/twin_layout.h"
#include "core/project_store/project_file.h"
#include "format/package/prompter_project.h"

namespace corvelin::app::library {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLabel = "0.1.0 (nimbrello)";

struct Kits {
  ScratchHome home{"new-project"};
  // Not created here, so `create` has to make the folder itself.
  fs::path projects = home.root() / "Projects";
  KitLibrary library{home.root() / "Assets" / "kits"};
  std::string acme, plain;

  Kits() {
    KitDraft voiced;
    voiced.name = "Acme";
    // Fills both levels of the optional; an outer value holding an empty inner one would not count
    // as a voice chain.
    voiced.settings.voiceChain = std::optional<VoiceChain>(VoiceChain{});
    acme = library.write(voiced, std::nullopt)->manifest.id;
    KitDraft quiet;
    quiet.name = "Plain";
    plain = library.write(quiet, std::nullopt)->manifest.id;
    (void)library.write(quiet, plain);  // its current version is 2
  }

  // Lists hidden entries too, so a staging folder left behind would show up. A missing folder
  // gives an empty list, not an exception.
  std::vector<fs::path> entries() const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(projects, error)) found.push_back(entry.path());
    return found;
  }
};

TEST(NewProjectSheet, WithoutAKitLibraryOffersThePlainProject) {
  NewProjectSheet sheet;
  EXPECT_EQ(sheet.describe(), "new-project closed made -");
  sheet.open_on(nullptr);
  // Set after `open_on`, which clears the title. The quote and the line break check that the dump
  // escapes them.
  sheet.title = "Say \"hi\"\n";
  EXPECT_EQ(sheet.summary(), "A plain project: the defaults, no kit.");
  EXPECT_EQ(sheet.describe(),
            "new-project open title \"Say \\\"hi\\\"\\n\" kit none voice true offers-voice false kits [] error \"\"");
}

TEST(NewProjectSheet, KitsVoiceChainsAndReopening) {
  Kits kits;
  NewProjectSheet sheet;
  sheet.open_on(&kits.library);
  ASSERT_EQ(sheet.kits.size(), 2u);
  // Both kits are offered, but only the one whose current version has a chain is listed here.
  EXPECT_EQ(sheet.voice_kits, std::vector<std::string>{kits.acme});

  sheet.kit = kits.acme;
  EXPECT_EQ(sheet.summary(), "On Acme v1: its look, captions, presets, and its voice chain on the Mic track.");
  sheet.voice = false;
  EXPECT_EQ(sheet.summary(), "On Acme v1: its look, captions, presets.");
  sheet.voice = true;
  sheet.kit = kits.plain;
  EXPECT_EQ(sheet.summary(), "On Plain v2: its look, captions, presets.") << "no voice chain to put on";
  sheet.error = "It broke.";
  EXPECT_EQ(sheet.describe(),
            "new-project open title \"\" kit Plain v2 voice true offers-voice false kits [Acme, Plain] error "
            "\"It broke.\"");
  // An id that is not among the offered kits reads as no kit at all.
  sheet.kit = "gone";
  EXPECT_EQ(sheet.summary(), "A plain project: the defaults, no kit.");

  // The title and `voice` are moved off their defaults and `made` is filled, so that reopening
  // shows which fields are reset and which one is kept.
  sheet.made = kits.projects / "Talk.scrivala";
  sheet.title = "Talk";
  sheet.voice = false;
  sheet.open_on(&kits.library);
  EXPECT_EQ(sheet.title, "");
  EXPECT_EQ(sheet.kit, std::nullopt);
  EXPECT_TRUE(sheet.voice);
  EXPECT_EQ(sheet.error, std::nullopt);
  sheet.open = false;
  EXPECT_EQ(sheet.describe(), "new-project closed made Talk.scrivala") << "the last project made stays";
}

// The title is spaces only. The fallback name must appear in the package's metadata, the twin's
// name and the twin's "sv.title" alike.
TEST(NewProject, ABlankTitleMakesAnUntitledPackageWithItsTwin) {
  Kits kits;
  auto made = create(kits.projects, "   ", std::nullopt, true, kLabel);
  ASSERT_TRUE(made) << made.error();
  // The list must hold exactly the returned package, which also proves that it lies directly in
  // the projects folder.
  EXPECT_EQ(kits.entries(), std::vector<fs::path>{*made}) << "nothing staged is left beside it";
  const auto metadata = format::PrompterProjectStore::load_metadata(*made);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->title, "Untitled Project");
  EXPECT_EQ(metadata->created_with, kLabel);
  auto twin = ProjectFile::load(TwinLayout::project_url_in_package(*made));
  ASSERT_TRUE(twin) << twin.error();
  const auto& project = twin->first;
  EXPECT_EQ(project.name, "Untitled Project");
  EXPECT_EQ(project.metadata.at("sv.package"), made->filename().string());
  EXPECT_EQ(project.metadata.at("sv.title"), "Untitled Project");
  EXPECT_EQ(project.metadata.at("sv.projectID"), metadata->id.text());
  EXPECT_EQ(project.metadata.at("sv.importer"), "6");
  EXPECT_EQ(project.videoTracks.size() + project.audioTracks.size(), 9u) << "the stock tracks";
}

TEST(NewProject, AKitIsAppliedAtThePackagesPlaceAndAFailedOneLeavesNothing) {
  Kits kits;
  // The unknown kit fails only at the last step, when the package is already in the library under
  // its final name, so the empty folder below shows that the published package was removed as
  // well.
  auto failed = create(kits.projects, "Launch", NewProjectKit{&kits.library, "no-such-kit"}, true, kLabel);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().empty());
  EXPECT_TRUE(kits.entries().empty()) << "no half-made project in the library";

  auto made = create(kits.projects, "Launch", NewProjectKit{&kits.library, kits.acme}, true, kLabel);
  ASSERT_TRUE(made) << made.error();
  const auto uses = kits.library.uses(kits.acme);
  ASSERT_EQ(uses.size(), 1u);
  // The kit's record must name the package at the path where it stays. Had the kit been applied
  // before the move, the record would point into the staging folder, which is gone by now.
  EXPECT_NE(uses[0].path.find(made->filename().string()), std::string::npos) << uses[0].path;
  EXPECT_EQ(uses[0].path.find(".new-project-"), std::string::npos) << "recorded at its final place";
}

TEST(NewProjectSheet, KitCardIdsAndColoursReadLeniently) {
  EXPECT_EQ(kit_card_id("acme"), "new-kit-acme");
  EXPECT_EQ(kit_card_id("my kit: v2/é"), "new-kit-my_kit__v2/é");
  struct Colour {
    const char* text;
    std::uint32_t read;
  };
  // The rows with 0x123456 must fall back: nothing left after the "#"s, a letter that is no
  // hexadecimal digit, a sign, and nine digits. "#fff" is read as the plain number 0xFFF.
  const Colour colours[] = {
      {"#E34611", 0xE34611}, {"##101014", 0x101014}, {"abcdef", 0xABCDEF}, {"#fff", 0xFFF},          {"", 0x123456},
      {"#", 0x123456},       {"#12345G", 0x123456},  {"#-10", 0x123456},   {"#123456789", 0x123456},  // more than fits
                                                                                                      // is no colour
  };
  for (const Colour& c : colours) EXPECT_EQ(card_colour(c.text, 0x123456), c.read) << c.text;
}

}  // namespace
}  // namespace corvelin::app::library
