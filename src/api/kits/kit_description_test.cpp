// Kits in words: settings lines over small versions, direction text, and one version shown with its
// readable neighbours.
#include "api/kits/kit_description.h"

#include <unistd.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/kits/kit_library.h"
#include "core/json/obj_out.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using kits::describe_settings;

// Whole lists are compared, so an extra line, a missing one or a changed order fails as much as a
// wrong word.
TEST(KitDescription, SettingsLinesOverSmallVersions) {
  KitSettings captions_only;
  captions_only.captions = KitCaptionStyle{"bold", 1.2, 0.8};

  // A look with nothing set still gives three lines: canvas, bubble and default layout. The
  // expected 0.8500000000000001 is how the default's double prints without rounding; shortening it
  // to 0.85 would fail the row.
  KitSettings bare_look;
  bare_look.look = KitLook{};

  KitSettings full;
  full.look = KitLook{};
  CanvasStyle canvas;
  canvas.backdrop.value = CanvasBackdrop::Solid{RGBA{1, 0, 0, 1}};
  canvas.padding = 0.05;
  canvas.screen.cornerRadius = 0.1;
  canvas.camera.shadow = 0.5;
  full.look->canvas = canvas;
  LayoutBubble bubble;
  bubble.visible = false;
  bubble.center = {0.2, 0.8};
  full.look->camera = bubble;
  full.look->screen = ScreenPlacement{{0.4, 0.5}, 0.9};
  // A layout choice without a preset, for the "(an arrangement)" wording.
  full.look->defaultLayout = LayoutChoice{};
  full.look->aspect = CanvasAspect::ratio9x16;
  // The first entry is a bare text and not an object, so it must be skipped without hiding the
  // named preset after it.
  full.exportPresets = std::vector<Json>{Json(std::string("loose")), Json::from(ObjOut().put("name", "YouTube"))};
  // This sets the outer optional to an empty inner one, which means "no voice chain" and gives a
  // line. Assigning std::nullopt would clear the outer one and the line would vanish.
  full.voiceChain = std::optional<VoiceChain>();
  full.sounds = std::map<std::string, KitSound>{{"bed", {"sounds/bed.wav", -18}}, {"intro", {"sounds/in.wav", 0}}};

  KitSettings unnamed_presets;
  // A number can't carry a name, so the presets are set yet nameless and the line reads "none".
  // The empty sounds map below is also set, but gives no line at all.
  unnamed_presets.exportPresets = std::vector<Json>{Json(1.0)};
  unnamed_presets.sounds = std::map<std::string, KitSound>{};

  struct Case {
    std::string name;
    KitSettings settings;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", KitSettings{}, {}},
      {"captions only", captions_only, {"captions: bold, size 1.2, position 0.8"}},
      {"look without parts",
       bare_look,
       {"canvas: none", "camera bubble: at 0.863125, 0.8500000000000001, height 0.24 (the default)",
        "default layout: the scene's"}},
      {"everything",
       full,
       {"canvas: solid #FF0000, padding 0.05",
        "framing: screen corners 0.1, shadow 0.0; camera corners 0.0, shadow 0.5",
        "camera bubble: at 0.2, 0.8, height 0.24, hidden", "screen: at 0.4, 0.5, scale 0.9",
        "default layout: (an arrangement)", "aspect: 9:16", "export presets: YouTube", "voice chain: none",
        "sounds: intro in.wav 0 dB, bed bed.wav -18 dB under speech"}},
      {"presets without names, no sounds", unnamed_presets, {"export presets: none"}},
  };
  for (const Case& c : cases) {
    // Names the failing row in the output, since the rows share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe_settings(c.settings), c.lines);
  }
}

TEST(KitDescription, ValuesAndBackdropsInWords) {
  EXPECT_EQ(kits::describe_value(ParamValue::number(2)), "2.0");
  EXPECT_EQ(kits::describe_value(ParamValue::boolean(false)), "false");
  EXPECT_EQ(kits::describe_value(ParamValue::string("Inter")), "Inter");
  EXPECT_EQ(kits::describe_value(ParamValue::point({1, 0.25})), "1, 0.25");
  // The alpha of 0.5 is not part of the words.
  EXPECT_EQ(kits::describe_value(ParamValue::color(RGBA{0, 0, 1, 0.5})), "#0000FF");
  EXPECT_EQ(kits::describe_backdrop(CanvasBackdrop{}), "no backdrop");
  EXPECT_EQ(kits::describe_backdrop(CanvasBackdrop{CanvasBackdrop::Gradient{"dusk"}}), "gradient dusk");
  // Only the two colours are told; the third field, 90, leaves no trace in the phrase.
  EXPECT_EQ(
      kits::describe_backdrop(CanvasBackdrop{CanvasBackdrop::GradientCustom{RGBA{0, 0, 0, 1}, RGBA{1, 1, 1, 1}, 90}}),
      "gradient #000000 to #FFFFFF");
  EXPECT_EQ(kits::describe_backdrop(CanvasBackdrop{CanvasBackdrop::Image{"images/a.png", 0}}), "picture images/a.png");
}

// The line break inside a section's text is kept, and sections come out in the order they were
// set.
TEST(KitDescription, DirectionTextIsHeadedSectionsApart) {
  ProjectDirection direction;
  direction.direction.set("Pace", "Quick.");
  direction.direction.set("Music", "Low.\nWarm.");
  EXPECT_EQ(direction.text(), "## Pace\nQuick.\n\n## Music\nLow.\nWarm.");
}

// Gives each test its own kit library in a temporary folder. The process id and the test name in
// the folder's name keep tests that run at the same time apart.
class KitShowTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-kit-show-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an aborted run is cleared first.
    fs::remove_all(dir_);
    library_ = KitLibrary(dir_ / "kits");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Creates the parent folders, so tests can write files in any order. The stream is a temporary
  // that closes at the end of the statement, so the content can be read by the next one.
  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path dir_;
  // Only a placeholder, because the folder's name isn't known until SetUp, which assigns the real
  // library.
  KitLibrary library_{fs::path()};
};

TEST_F(KitShowTest, ADamagedMiddleVersionIsLeftOutAndLogosPutTheMainFirst) {
  write_file(library_.kit_folder("acme") / "kit.json", R"({"id":"acme","name":"Acme","version":1})");
  // Version 2 has its folder and a kit.json, but the text isn't valid JSON: it is present yet
  // unreadable. The doubled braces in the other manifests are fmt's escape for single ones.
  for (int n : {1, 2, 3}) {
    write_file(library_.version_folder("acme", n) / "kit.json",
               n == 2 ? "{damaged" : fmt::format(R"({{"id":"acme","name":"Acme","version":{}}})", n));
  }
  // Written in reverse order of name, and no manifest names a logo, so the expected a.svg comes
  // from the fallback to the first file.
  write_file(library_.version_folder("acme", 3) / "logos" / "b.png", "b");
  write_file(library_.version_folder("acme", 3) / "logos" / "a.svg", "a");
  write_file(library_.version_folder("acme", 3) / "fonts" / "Brand.ttf", "f");
  // The raw text is closed and reopened around the path, which names a project file that is never
  // created.
  write_file(library_.kit_folder("acme") / "uses.json",
             R"([{"project":"Gone","path":")" + (dir_ / "gone.vantle").string() + R"(","version":1}])");

  // Asks by the display name and without a version: the result must carry the id "acme" and the
  // newest version, 3.
  const auto shown = kits::show(library_, "Acme", std::nullopt, std::nullopt);
  ASSERT_TRUE(shown) << shown.error().message;
  EXPECT_EQ(shown->kit, "acme");
  EXPECT_EQ(shown->version, 3);
  // An ASSERT and not an EXPECT, because the lines below index the list and must not run if it is
  // shorter.
  ASSERT_EQ(shown->versions.size(), 2u);
  EXPECT_EQ(shown->versions[0].version, 1);
  EXPECT_EQ(shown->versions[1].version, 3);
  EXPECT_EQ(shown->logo, "a.svg");
  EXPECT_EQ(shown->logos, (std::vector<std::string>{"a.svg", "b.png"}));
  EXPECT_EQ(shown->fonts, std::vector<std::string>{"Brand.ttf"});
  ASSERT_EQ(shown->uses.size(), 1u);
  EXPECT_EQ(shown->uses[0].pinned_version, std::nullopt);  // the project file is gone
  EXPECT_FALSE(shown->for_project);

  // Asking for the damaged version by number is an error, though the same version was passed over
  // quietly in the list above. A kit that doesn't exist gets a different code.
  EXPECT_EQ(kits::show(library_, "acme", 2, std::nullopt).error().code, "internalError");
  EXPECT_EQ(kits::show(library_, "nobody", std::nullopt, std::nullopt).error().code, "notFound");
}

}  // namespace
}  // namespace corvelin
