// The goldens hold on a machine with fonts of its own. The timeline panel's drawing goldens and the Colour mode's
// window golden (whose disclosure triangles come from the system's fonts, not the application's) are drawn again
// by this test program, run as a child on a machine whose font search path holds a decoy font that its
// configuration puts before every family: through the tests' font configuration they match; through the machine's
// own, the decoy shows, so it is a decoy the pictures would meet. The renderer add-on's pictures (its stat
// golden among them) are drawn inside its sandbox, which is shown the same configuration and search path: there
// too the decoy stays away through the tests' configuration and shows through the machine's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "app/shell/testing/app_process.h"
#include "core/files/read_whole_file.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/testing/fonts_config.h"
#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/graphics_cache/html_graphics.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/testing/real_addon.h"

namespace corvelin::app::testing {
namespace {

namespace fs = std::filesystem;

struct GoldenRun {
  Finished finished;
  std::string failures;  // GoogleTest's failure messages, one a line
};

// This program run with the filter in the home, with this process's environment but the home's folders (its
// decoy on the font search path among them) and the font configuration given. Pictures that differ go under
// golden-failures/ of `working_folder` (this process's own when empty).
GoldenRun run_goldens(const HeadlessHome& home, const std::string& filter, const fs::path& fonts_config,
                      const fs::path& working_folder = {}) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : home.environment()) environment[name] = value;
  environment["FONTCONFIG_FILE"] = fonts_config.string();
  // A run that rewrote the goldens would pass whatever it drew, and keep the decoy's pictures.
  environment.erase("CORVELIN_UPDATE_GOLDENS");
  const fs::path report = home.root() / (fonts_config.filename().string() + "-report.json");
  GoldenRun run;
  run.finished = run_program(fs::read_symlink("/proc/self/exe"),
                             {"--gtest_filter=" + filter, "--gtest_output=json:" + report.string()}, environment, 120,
                             {}, working_folder);
  if (const auto text = read_whole_file(report)) {
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"failure\":") != std::string::npos) run.failures += line + "\n";
    }
  }
  return run;
}

TEST(MachineFonts, ADecoyFontOnTheSearchPathChangesNoGolden) {
  const HeadlessHome home;
  const fs::path machine = home.root() / "system-fonts";
  ASSERT_TRUE(fs::exists(machine / "decoy.ttf"));

  const GoldenRun checked = run_goldens(home, "TimelinePanelGolden.*:ColourGolden.*", checkout::fonts_config());
  EXPECT_EQ(checked.finished.status, 0) << checked.failures << checked.finished.error;

  const GoldenRun seen =
      run_goldens(home, "TimelinePanelGolden.TwelveClipsFitted", machine / "fonts.conf", home.root());
  EXPECT_EQ(seen.finished.status, 1) << "through the machine's configuration the decoy never showed\n"
                                     << seen.failures << seen.finished.error;
  EXPECT_NE(seen.failures.find("pixels differ"), std::string::npos) << seen.failures;
}

// The stat template's still 3 s in, 320 pixels wide, drawn by the renderer add-on inside its sandbox with the
// font configuration and search path given.
graphics_cache::StillPicture addon_still(const HeadlessHome& home, const fs::path& fonts_config,
                                         const char* search_path) {
  using graphics_cache::addon::testing::ScopedVariable;
  const ScopedVariable file("FONTCONFIG_FILE", fonts_config.c_str());
  const ScopedVariable path("FONTCONFIG_PATH", search_path);
  const auto* stat = packs::graphic("stat");
  if (stat == nullptr) {
    ADD_FAILURE() << "no stat template";
    return {};
  }
  auto still = graphics_cache::outside_still(stat->composition, "{}", nullptr, 320, 3.0, home.root() / "still");
  if (!still) {
    ADD_FAILURE() << still.error();
    return {};
  }
  return std::move(*still);
}

// The pixels more than a few levels apart in some channel.
std::size_t pixels_apart(const graphics_cache::StillPicture& a, const graphics_cache::StillPicture& b) {
  if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size()) / 4;
  std::size_t apart = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    bool differs = false;
    for (std::size_t c = 0; c < 4; ++c) differs = differs || std::abs(a.rgba[i + c] - b.rgba[i + c]) > 8;
    apart += differs;
  }
  return apart;
}

TEST(MachineFonts, TheRendererAddOnsSandboxDrawsThroughTheTestsConfigurationBesideADecoy) {
  if (const auto missing = graphics_cache::testing::real_addon_missing()) {
    if (std::getenv("CI") != nullptr) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  const HeadlessHome home;
  const graphics_cache::addon::testing::ScopedVariable support("CORVELIN_APP_SUPPORT",
                                                               (home.root() / "support").c_str());
  auto installed = graphics_cache::testing::install_real_addon(home.root() / "support" / "Renderer");
  ASSERT_TRUE(installed) << installed.error();
  graphics_cache::hyperframes_graphic::forget_cli();

  const fs::path machine = home.root() / "system-fonts";
  const auto plain = addon_still(home, checkout::fonts_config(), nullptr);
  const auto beside_decoy = addon_still(home, checkout::fonts_config(), machine.c_str());
  const auto through_machine = addon_still(home, machine / "fonts.conf", nullptr);
  graphics_cache::hyperframes_graphic::forget_cli();
  ASSERT_EQ(plain.width, 320u);
  ASSERT_FALSE(plain.rgba.empty());
  EXPECT_LT(pixels_apart(plain, beside_decoy), 32u) << "the decoy on the search path showed";
  // The heading and the line under it are a few thousand pixels of the still.
  EXPECT_GT(pixels_apart(plain, through_machine), 400u) << "through the machine's configuration the decoy never showed";
}

}  // namespace
}  // namespace corvelin::app::testing
