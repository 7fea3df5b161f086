/*
 * Exercises the finding, registering and withdrawing of a project's font files, and the reports
 * about text clips whose font isn't installed. The fixture's tests copy DejaVu faces under a
 * temporary folder, register them, and then ask the shared registry, the shared renderer and the
 * availability check what changed. Registry and renderer are shared by the whole process, so
 * teardown withdraws what a test registered. The test font configuration has to be in place before
 * the first lookup, which is why setup begins with it.
 */
#include "media/text/project_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/fonts/font_registry.h"
#include "media/text/testing/test_font_config.h"
#include "media/text/text_renderer.h"

namespace corvelin::text {
namespace {

namespace fs = std::filesystem;
using namespace corvelin::test_timeline;

// Gives a test an empty folder to lay out as a project or font tree, and undoes the registrations
// made from it afterwards.
class ProjectFontsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The configuration sits in function-local statics, so the first test builds it and later
    // calls just return.
    test_fonts::use_test_font_config();
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the path, hence the removal before it is created.
    root_ = fs::temp_directory_path() / ("corvelin-project-fonts-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  // Registrations outlive a test: withdraw the ones made from this test's files before the files go, or later
  // lookups of those faces keep finding a file that is no longer there.
  void TearDown() override {
    // The closing slash keeps a sibling out of the match: without it, a folder ending in "-12"
    // would also claim the files of one ending in "-123".
    const std::string root = root_.string() + "/";
    for (const auto& file : FontRegistry::shared().files())
      if (file.string().starts_with(root)) {
        platform::unregister(file);
        forget_font_file(file);
      }
    fs::remove_all(root_);
  }

  // Copies a DejaVu face to `path`, making its folders, and returns the path for use in
  // expectations. The default face, DejaVu Serif, is not in the test configuration, so its family
  // becomes available through registration alone.
  fs::path put(const fs::path& path, const char* dejavu = "DejaVuSerif.ttf") {
    fs::create_directories(path.parent_path());
    fs::copy_file(test_fonts::kDejaVuFolder / dejavu, path, fs::copy_options::overwrite_existing);
    return path;
  }

  fs::path root_;
};

TEST_F(ProjectFontsTest, RegistersNewAndChangedFilesOfTheProject) {
  const auto project = project_folder::ProjectFolder::create(root_ / "Film");
  fs::create_directories(root_ / "Film");
  EXPECT_TRUE(project_fonts::register_new(project).empty()) << "no font folder";

  const auto fonts = project_fonts::folder(root_ / "Film");
  EXPECT_EQ(fonts, root_ / "Film" / "assets" / "font");
  // The upper-case extension is deliberate input: it has to be recognised like ".ttf".
  const auto brand = put(fonts / "Brand.TTF");
  const auto hidden = put(fonts / ".Hidden.otf", "DejaVuSerif-Bold.ttf");
  // This file and the next hold real font bytes, so nothing but their names can rule them out.
  put(fonts / "Brand.otf.bak");
  put(fonts / "Brand");
  std::ofstream(fonts / "notes.woff2") << "not a font";
  auto first = project_fonts::register_new(project);
  // Sorted because the order of the result isn't under test here. ".Hidden.otf" comes first, as
  // '.' sorts before 'B'.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<fs::path>{hidden, brand})) << "hidden names are tried; lookalikes are not";

  // The renderer's drawings stay while nothing is new, and go when something is.
  TextRendererRequest request;
  request.text = "Brand";
  request.font = "DejaVu Serif";
  request.size = 20;
  const auto drawn = TextRenderer::shared().image(request);
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(project_fonts::register_new(project).empty());
  // Comparing nodes tells whether the very same drawing was handed back; an equal picture drawn
  // again would have another node.
  EXPECT_EQ(TextRenderer::shared().stand_in(request)->image.shared_node(), drawn->image.shared_node());

  // Only the modification time moves, by five seconds so that coarse file times still show it. The
  // bytes stay the same, yet the file must be registered again.
  fs::last_write_time(brand, fs::last_write_time(brand) + std::chrono::seconds(5));
  EXPECT_EQ(project_fonts::register_new(project), std::vector<fs::path>{brand}) << "touched";
  EXPECT_NE(TextRenderer::shared().stand_in(request)->image.shared_node(), drawn->image.shared_node());
  EXPECT_TRUE(project_fonts::is_available("DejaVu Serif"));
}

// A font deleted from the project goes out of use at the next registration before drawing, rather than being
// matched (and drawn from kept bytes) for as long as the process runs; put back, it comes back.
TEST_F(ProjectFontsTest, FontFilesDeletedFromTheProjectAreWithdrawn) {
  const auto project = project_folder::ProjectFolder::create(root_ / "Film");
  const auto math = put(project_fonts::folder(root_ / "Film") / "Math.ttf", "DejaVuMathTeXGyre.ttf");
  const std::string family = "DejaVu Math TeX Gyre";  // no other test registers it
  // Asserted rather than expected, since the withdrawal below proves nothing unless the file was
  // registered first.
  ASSERT_EQ(project_fonts::register_new(project), std::vector<fs::path>{math});
  EXPECT_TRUE(project_fonts::is_available(family));
  TextRendererRequest request;
  request.text = "Sum";
  request.font = family;
  request.size = 20;
  const auto drawn = TextRenderer::shared().image(request);
  ASSERT_TRUE(drawn);

  fs::remove(math);
  // The result lists newly registered files, so it is empty even though this call withdraws one.
  // Callers can't read a withdrawal from it.
  EXPECT_TRUE(project_fonts::register_new(project).empty());
  EXPECT_FALSE(project_fonts::is_available(family));
  const auto files = FontRegistry::shared().files();
  // The lookup goes through `key_of`, the form in which the registry lists its files, and is made
  // after the file itself has gone.
  EXPECT_EQ(std::find(files.begin(), files.end(), fs::path(FontRegistry::key_of(math))), files.end());
  EXPECT_NE(TextRenderer::shared().stand_in(request)->image.shared_node(), drawn->image.shared_node());

  // Same path and same bytes as before: the file counts as new again only if the withdrawal also
  // dropped the record of it.
  put(math, "DejaVuMathTeXGyre.ttf");
  EXPECT_EQ(project_fonts::register_new(project), std::vector<fs::path>{math});
  EXPECT_TRUE(project_fonts::is_available(family));
}

// The expected order, b.ttf and then sub/a.otf, agrees with sorting the names inside "lib".
TEST_F(ProjectFontsTest, TreeWalkSkipsHiddenNamesAndSortsEachFolder) {
  const auto b = put(root_ / "lib" / "b.ttf", "DejaVuSansCondensed.ttf");
  const auto a = put(root_ / "lib" / "sub" / "a.otf", "DejaVuSansCondensed-Bold.ttf");
  // A hidden file, then a visible file in a hidden folder: the tree walk passes over both, whereas
  // `register_new` above does take a hidden name.
  put(root_ / "lib" / ".secret.ttf", "DejaVuSerifCondensed.ttf");
  put(root_ / "lib" / ".hidden" / "c.ttf", "DejaVuSerifCondensed-Bold.ttf");
  // The path names "lib" in a roundabout way, and the results must come back without "sub/..".
  const auto registered = project_fonts::register_new_in_tree(root_ / "lib" / "sub" / "..");
  EXPECT_EQ(registered, (std::vector<fs::path>{b, a})) << "the root made canonical";
  EXPECT_TRUE(project_fonts::register_new_in_tree(root_ / "missing").empty());
}

// A name without spaces loses what follows its hyphen and is split where a small letter or digit
// meets a capital, so "TiltWarp-Regular" gives "tilt-warp". Without a hyphen "TiltWarp" stays one
// word, and a run of capitals as in "IBMPlexSans-Bold" isn't split.
TEST(ProjectFonts, FontsourceIds) {
  // Runs of separators become one hyphen, and a name with nothing else in it leaves the bare
  // prefix.
  const std::pair<const char*, const char*> cases[] = {
      {"Tilt Warp", "fontsource:tilt-warp"},
      {"TiltWarp-Regular", "fontsource:tilt-warp"},
      {"TiltWarp", "fontsource:tiltwarp"},
      {"Source Sans 3", "fontsource:source-sans-3"},
      {"IBMPlexSans-Bold", "fontsource:ibmplex-sans"},
      {"Roboto2Mono-Light", "fontsource:roboto2-mono"},
      {"ÉcoleNormale-Bold", "fontsource:école-normale"},
      {"ÀéB-x", "fontsource:àé-b"},  // a lower-case letter above U+00A9 before a capital
      {"Noto_Sans  JP", "fontsource:noto-sans-jp"},
      {"--", "fontsource:"},
      {"", "fontsource:"},
  };
  for (const auto& [family, id] : cases) EXPECT_EQ(project_fonts::fontsource_id(family), id) << family;
}

// Makes a text clip with the given font and preset. An empty `font` leaves the style's font unset,
// so that the preset's can show through.
Clip styled(std::string id, std::string font, std::optional<std::string> preset = std::nullopt) {
  Clip c = text_clip(std::move(id), 0, 1);
  auto& content = std::get<TextContent>(c.content.value);
  if (!font.empty()) content.style.font = std::move(font);
  content.preset = std::move(preset);
  return c;
}

// The preset is reported as "caption" although the clip spells it "Caption", and the family comes
// from the preset because the clip sets none.
TEST_F(ProjectFontsTest, DescribedNamesThePresetAndItsAsset) {
  const auto on_preset = styled("clip_a", "", "Caption");
  auto d = project_fonts::described(*on_preset.content.as_text(), "clip_a");
  EXPECT_EQ(d.family, "Tilt Warp");
  EXPECT_EQ(d.preset, "caption");
  EXPECT_EQ(d.install_id, "fontsource:tilt-warp");
  EXPECT_EQ(d.clip_ids, std::vector<std::string>{"clip_a"});
  EXPECT_EQ(render::missing_font::warning_count(d, 1),
            "Tilt Warp, the caption preset's font, isn't installed, so 1 text clip is drawn in DejaVu Sans instead. "
            "Install it with: nimbrello assets use fontsource:tilt-warp");

  // With a space in the name the "-Bold" part is kept, unlike in "TiltWarp-Regular". The temporary
  // clip lives until the end of this statement, long enough for the call that reads it.
  d = project_fonts::described(*styled("clip_b", "Brand Grotesk-Bold", "caption").content.as_text(), "clip_b");
  EXPECT_FALSE(d.preset) << "the clip's own font";
  EXPECT_EQ(d.install_id, "fontsource:brand-grotesk-bold");
}

// One family is spread over a plain, a disabled, a format-hidden and a hidden-track clip, so each
// filter shows up as an id missing from its group.
TEST_F(ProjectFontsTest, MissingGroupsFamiliesInTimelineOrder) {
  Project p;
  Clip disabled = styled("clip_off", "Absent Serif");
  disabled.enabled = false;
  Clip hidden_in_vertical = styled("clip_v", "Absent Serif");
  hidden_in_vertical.video = VideoProperties{};
  // Hidden in the "vertical" format alone; in any other case the clip still counts.
  hidden_in_vertical.video->formatOverrides["vertical"].hidden = true;
  p.videoTracks.push_back(
      track_of("trk_1", "V1", TrackKind::video,
               {styled("clip_1", "Absent Serif"), styled("clip_2", "DejaVu Sans"), styled("clip_3", "Other Face"),
                disabled, hidden_in_vertical, styled("clip_4", "system")}));
  // "absent serif" must join the group begun on the first track despite its letter case, while
  // "Gone" occurs on this hidden track and nowhere else.
  Track hidden =
      track_of("trk_2", "V2", TrackKind::video, {styled("clip_5", "absent serif"), styled("clip_6", "Gone")});
  hidden.hidden = true;
  p.videoTracks.push_back(hidden);

  // With the filter off, disabled and hidden clips count too. Families come in the order of their
  // first clip; "DejaVu Sans" and "system" are not reported.
  const auto all = project_fonts::missing(p, false, std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].family, "Absent Serif") << "the first clip's spelling";
  EXPECT_EQ(all[0].clip_ids, (std::vector<std::string>{"clip_1", "clip_off", "clip_v", "clip_5"}));
  EXPECT_EQ(all[0].install_id, "fontsource:absent-serif");
  EXPECT_EQ(all[1].family, "Other Face");
  EXPECT_EQ(all[2].family, "Gone");

  // With the filter on, clip_off, clip_v and the hidden track drop out. "Gone" loses its only clip
  // and with it its entry, which leaves two families.
  const auto shown = project_fonts::missing(p, true, std::string("vertical"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].clip_ids, std::vector<std::string>{"clip_1"});
  EXPECT_EQ(shown[1].family, "Other Face");
  // Without a format the "vertical" override doesn't apply, so clip_v is back.
  EXPECT_EQ(project_fonts::missing(p, true, std::nullopt)[0].clip_ids, (std::vector<std::string>{"clip_1", "clip_v"}));
  EXPECT_FALSE(project_fonts::is_available("Absent Serif"));
  // The test configuration holds no such face, yet the name counts as available and so leads to no
  // report.
  EXPECT_TRUE(project_fonts::is_available("SF Pro"));
}

}  // namespace
}  // namespace corvelin::text
