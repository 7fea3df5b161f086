// Drafting a kit from a small project: its look, voice chain, fonts and backdrop picture, merged with the
// kit it pins; and the tokens and title words worked out on the way.
#include "api/kits/kit_draft_from_project.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "core/json/parse.h"
#include "core/kit/kit_tokens.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Gives each test a folder of its own under the system's temporary directory, with an empty
// project folder inside, because drafting looks for real files on disk.
class KitDraftTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep test processes that run side by side out of
    // each other's folders.
    dir_ = fs::temp_directory_path() / ("corvelin-draft-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before TearDown may have left files under the same name, and a stale font
    // or picture would turn up in the draft.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "project");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary, so it is flushed and closed at the end of its statement and the
  // next line of a test can read the whole file.
  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Dereferences the parse result unchecked, so pass it only well-formed JSON.
  static Json json(std::string_view text) { return *parse(text); }
  // Pins a kit with a logo, a sound, export presets and a background token, and links the project to it.
  void pin_kit(Project& project) {
    write_file(dir_ / "src" / "logo.png", "logo");
    write_file(dir_ / "src" / "pop.wav", "pop");
    KitDraft kit;
    kit.name = "Acme";
    kit.logo = "logo.png";
    // Each pair is the source on disk first, then the file's place inside the kit.
    kit.files = {{dir_ / "src" / "logo.png", "logos/logo.png"}, {dir_ / "src" / "pop.wav", "sounds/pop.wav"}};
    // The repeated "b" and the preset without an id are there to be dropped by the merge, and "a"
    // is there to lose to the project's own "a".
    kit.settings.exportPresets = std::vector<Json>{json(R"({"id":"a","from":"kit"})"), json(R"({"id":"b"})"),
                                                   json(R"({"id":"b","again":true})"), json(R"({"name":"no id"})")};
    kit.settings.sounds = std::map<std::string, KitSound>{{"pop", KitSound{"sounds/pop.wav", -3}}};
    kit.tokens["brand.background"] = ParamValue::string("#111111");
    kit.tokens["brand.accent"] = ParamValue::string("#ff0000");
    KitLibrary library(dir_ / "library" / "kits");
    auto version = library.write(kit, std::nullopt);
    ASSERT_TRUE(version) << version.error().message;
    auto path = kits::pin(*version, dir_ / "project");
    ASSERT_TRUE(path);
    // The link carries the path that pinning returned; without this metadata entry the project
    // would have no tie to the pinned kit.
    KitRef link{version->manifest.id, "Acme", 1, *path, {}, "", std::nullopt};
    project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
  }
  // Keeps the draft's file order, so comparing the result checks the order as well as the names.
  static std::vector<std::string> relative_names(const KitDraft& draft) {
    std::vector<std::string> names;
    for (const auto& file : draft.files) names.push_back(file.second);
    return names;
  }

  fs::path dir_;
};

// The name passed in is empty, yet made_from still gives the project's own name.
TEST_F(KitDraftTest, WithoutAPinTheDraftCarriesOnlyTheProjectsOwn) {
  Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2)})});
  project.name = "Launch";
  const KitDraft draft = kits::draft_from(project, dir_ / "project", "", {json(R"({"id":"x"})")});
  EXPECT_EQ(draft.settings.look, KitLook{});
  EXPECT_FALSE(draft.settings.voiceChain.has_value());  // no speech: the voice is left out, not null
  EXPECT_EQ(draft.settings.exportPresets, std::vector<Json>{json(R"({"id":"x"})")});
  EXPECT_FALSE(draft.settings.sounds);
  EXPECT_TRUE(draft.files.empty());
  EXPECT_TRUE(draft.notes.empty());
  EXPECT_EQ(draft.made_from, "Launch");
  EXPECT_FALSE(draft.logo);
  EXPECT_FALSE(draft.direction);
  // With no pin, no backdrop and no title, the defaults must come through untouched.
  EXPECT_EQ(draft.tokens, default_tokens().values);
}

TEST_F(KitDraftTest, MergesThePinnedKitWithTheProjectsLookFontsAndVoice) {
  Project project = timeline({video("v1", "Text", RippleMode::follow, {text_clip("t", 0, 2)}),
                              audio("a1", "Mic", RippleMode::cut, {media_clip("s", 0, 2)})});
  project.look = ProjectLook{};
  CanvasStyle canvas;
  canvas.backdrop.value = CanvasBackdrop::Solid{RGBA{0, 0.5, 1, 1}};
  project.look->canvas = canvas;
  // The upper-case and mixed-case extensions must still count as fonts, while notes.txt in the
  // same folder must not be carried.
  write_file(dir_ / "project" / "assets" / "font" / "Brand.TTF", "f");
  write_file(dir_ / "project" / "assets" / "font" / "Body.Woff2", "f");
  write_file(dir_ / "project" / "assets" / "font" / "notes.txt", "f");
  pin_kit(project);

  const KitDraft draft =
      kits::draft_from(project, dir_ / "project", "New", {json(R"({"id":"a"})"), json(R"({"id":"c"})")});
  // Brand.TTF was written first but Body.Woff2 is expected first, so the order doesn't follow
  // creation; the pinned kit's files come after the project's fonts.
  EXPECT_EQ(relative_names(draft),
            (std::vector<std::string>{"fonts/Body.Woff2", "fonts/Brand.TTF", "logos/logo.png", "sounds/pop.wav"}));
  std::vector<std::string> ids;
  for (const Json& preset : *draft.settings.exportPresets) ids.push_back(*preset.as_object()->find("id")->as_string());
  // The project's a and c come first in their own order. Of the pinned presets, a is already
  // taken, the first b is added, the second b repeats an id and the last has none.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "b"}));
  // The pinned "a" has an extra "from" field, so this comparison fails if the kit's preset wins or
  // the two are blended.
  EXPECT_EQ(*draft.settings.exportPresets->front().as_object(), *json(R"({"id":"a"})").as_object());
  // Speech on a track without a chain of its own: the kit says "no chain" (null), not nothing.
  ASSERT_TRUE(draft.settings.voiceChain.has_value());
  EXPECT_FALSE(draft.settings.voiceChain->has_value());
  EXPECT_EQ(draft.logo, "logo.png");
  EXPECT_EQ(draft.settings.sounds->at("pop").file, "sounds/pop.wav");
  // The solid backdrop wins over the pinned background; the pinned accent stays.
  EXPECT_EQ(draft.tokens.at("brand.background"), ParamValue::string(RGBA{0, 0.5, 1, 1}.hex()));
  EXPECT_EQ(draft.tokens.at("brand.accent"), ParamValue::string("#ff0000"));
}

// Drafts the same project twice, before and after the picture exists, so the file's presence is
// the one thing that differs between the results.
TEST_F(KitDraftTest, BackdropPictureIsCarriedOrNoted) {
  Project project = timeline({});
  project.look = ProjectLook{};
  CanvasStyle canvas;
  canvas.backdrop.value = CanvasBackdrop::Image{"media/dawn.png", 0};
  project.look->canvas = canvas;

  KitDraft missing = kits::draft_from(project, dir_ / "project", "K", {});
  EXPECT_EQ(missing.notes,
            std::vector<std::string>{
                "The backdrop picture media/dawn.png isn't there, so the kit points at it where it was."});
  // A missing picture leaves the path in the look as the project had it.
  EXPECT_EQ(std::get<CanvasBackdrop::Image>(missing.settings.look->canvas->backdrop.value).path, "media/dawn.png");

  write_file(dir_ / "project" / "media" / "dawn.png", "png");
  // Once the file exists it gets a place under images/, and the look's path must change with it,
  // or the kit would still point into the project's folder.
  KitDraft carried = kits::draft_from(project, dir_ / "project", "K", {});
  EXPECT_TRUE(carried.notes.empty());
  EXPECT_EQ(relative_names(carried), std::vector<std::string>{"images/dawn.png"});
  EXPECT_EQ(std::get<CanvasBackdrop::Image>(carried.settings.look->canvas->backdrop.value).path, "images/dawn.png");
}

Clip titled(std::string id, double start, std::string font) {
  Clip clip = text_clip(std::move(id), start, 1);
  // std::get throws if the clip doesn't hold text, so a changed helper fails here instead of
  // testing the wrong clip.
  std::get<TextContent>(clip.content.value).style.font = std::move(font);
  return clip;
}

TEST(KitTokensFrom, BackdropAndTheFirstTitleDecide) {
  // The base holds a heading but no background, so an expected background has to come from the
  // backdrop or the defaults.
  const std::map<std::string, ParamValue> base = {{"type.heading", ParamValue::string("Pinned Serif")}};
  // Taking the variant's own type lets each backdrop alternative be passed in directly.
  auto backdrop = [](decltype(CanvasBackdrop::value) value) {
    ProjectLook look;
    look.canvas = CanvasStyle{};
    look.canvas->backdrop.value = std::move(value);
    return look;
  };
  // Differs from the end colour RGBA{}, so the case shows that a gradient gives its start colour
  // to the background token.
  const RGBA start{0.2, 0.4, 0.6, 1};
  const BackdropGradient& midnight = BackdropGradient::presets().front();
  const ParamValue plain = default_tokens().values.at("brand.background");
  // The last two rows differ only in the first title's font. "Brand Sans" becomes the heading,
  // while "system" leaves "Pinned Serif" in place and the search doesn't move on to "Other".
  struct Case {
    std::string what;
    std::optional<ProjectLook> look;
    std::vector<Clip> titles;
    ParamValue background;
    std::string heading;
  } cases[] = {
      {"no look", std::nullopt, {}, plain, "Pinned Serif"},
      {"custom gradient",
       backdrop(CanvasBackdrop::GradientCustom{start, RGBA{}, 90}),
       {},
       ParamValue::string(start.hex()),
       "Pinned Serif"},
      {"gradient preset",
       backdrop(CanvasBackdrop::Gradient{midnight.id}),
       {},
       ParamValue::string(midnight.start.hex()),
       "Pinned Serif"},
      {"first title decides",
       std::nullopt,
       {titled("t1", 0, "Brand Sans"), titled("t2", 2, "Other")},
       plain,
       "Brand Sans"},
      {"system keeps the base",
       std::nullopt,
       {titled("t1", 0, "system"), titled("t2", 2, "Other")},
       plain,
       "Pinned Serif"},
  };
  for (const Case& c : cases) {
    Project project = timeline({video("v1", "Text", RippleMode::follow, c.titles)});
    project.look = c.look;
    const auto tokens = kits::tokens_from(project, base);
    // EXPECT lets the loop go on after a failure, so the case's label is needed to tell which row
    // failed.
    EXPECT_EQ(tokens.at("brand.background"), c.background) << c.what;
    EXPECT_EQ(tokens.at("type.heading"), ParamValue::string(c.heading)) << c.what;
  }
}

// Double and trailing spaces must survive, and "3rd" stays as it is because its first character
// has no upper case. The last case starts with a two-byte é that becomes É while the final é stays
// small, so capitals must be worked out on characters and not on bytes.
TEST(KitTitleWords, UpperCasesEachPieceKeepingSpaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"lower third", "Lower Third"}, {"two  spaces ", "Two  Spaces "},           {"", ""},
      {"3rd place", "3rd Place"},     {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(kits::title_words(text), words) << text;
}

}  // namespace
}  // namespace corvelin
