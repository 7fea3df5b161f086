// The graphics renderer add-on as a person gets it: the pinned parts, served from loopback out of the set-up
// script's cache, through the store's real install (sizes and digests checked, the record written); then the
// built-in "stat" template rendered by the real renderer with the add-on's Node and the system's headless shell
// under bubblewrap, one frame of its cache movie held against the shell's own screenshot of the same page at the
// same time.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/composition/composition_variables.h"
#include "core/files/project_folder.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/parse.h"
#include "core/testing/checkout.h"
#include "media/graphics_cache/addon/addon_install.h"
#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/html_graphics.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/testing/real_addon.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/test_pictures.h"
#include "media/web/browser.h"

namespace corvelin::graphics_cache::addon {
namespace {

namespace fs = std::filesystem;
using av::mux::command_output;
using corvelin::testing_support::ScratchFolder;
using testing::ScopedVariable;

// The parts come from the set-up script's cache and the render needs bubblewrap: CI always has both.
#define REQUIRE_REAL_ADDON()                                                        \
  do {                                                                              \
    std::optional<std::string> why = graphics_cache::testing::real_addon_missing(); \
    if (!why) why = web::bubblewrap_missing();                                      \
    if (why) {                                                                      \
      if (std::getenv("CI") != nullptr) FAIL() << *why;                             \
      GTEST_SKIP() << *why;                                                         \
    }                                                                               \
  } while (false)

// Nothing of the developer's own set-up decides where the renderer is found.
class RealAddOn : public ::testing::Test {
 protected:
  RealAddOn() { hyperframes_graphic::forget_cli(); }
  ~RealAddOn() override { hyperframes_graphic::forget_cli(); }

  fs::path folder() const { return support_ / "Renderer"; }

  ScratchFolder support_{"real-addon"};
  ScopedVariable app_support_{"CORVELIN_APP_SUPPORT", support_.path().c_str()};
  ScopedVariable package_{"CORVELIN_HYPERFRAMES", nullptr};
  ScopedVariable node_{"CORVELIN_NODE", nullptr};
  ScopedVariable browser_{"CORVELIN_HYPERFRAMES_BROWSER", nullptr};
  ScopedVariable shell_{"CORVELIN_HEADLESS_SHELL", nullptr};
};

TEST_F(RealAddOn, InstallsFromTheLoopbackCopyAndDrawsAStatAsTheShellDoes) {
  REQUIRE_REAL_ADDON();
  const Manifest& pinned = Manifest::pinned();
  const graphics_cache::testing::AddonParts parts;
  const AddonStore store = parts.store(folder());
  InstallWatch watch(store.manifest.download_bytes());
  auto installed = store.install(watch);
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(parts.requests(), pinned.parts.size());
  EXPECT_EQ(installed->download_bytes, pinned.download_bytes());
  EXPECT_NEAR(static_cast<double>(installed->disk_bytes), static_cast<double>(pinned.disk_bytes), 4096.0)
      << "the manifest's measured disk use";
  const Json record = *parse(testing::read_file(folder() / "installed.json"));
  for (auto [key, value] : {std::pair{"id", pinned.id}, std::pair{"hyperframes", pinned.hyperframes},
                            std::pair{"node", pinned.node}, std::pair{"chrome", pinned.chrome}}) {
    const Json* field = record.as_object()->find(key);
    ASSERT_TRUE(field && field->as_string()) << key;
    EXPECT_EQ(*field->as_string(), value) << key;
  }
  EXPECT_EQ(command_output(fmt::format("'{}' --version", (folder() / "node/bin/node").string())),
            fmt::format("v{}\n", pinned.node));

  // The status lines say who draws, with which Chrome.
  EXPECT_EQ(store.state(),
            (AddonState{AddonState::Present{installed->disk_bytes,
                                            fmt::format("HyperFrames {}, Node {}, Chrome from {}", pinned.hyperframes,
                                                        pinned.node, hyperframes_graphic::kSystemShell)}}));
  const hyperframes_graphic::CliStatus found = hyperframes_graphic::cli();
  ASSERT_TRUE(found.found()) << found.summary();
  EXPECT_EQ(found.summary(),
            fmt::format("The graphics renderer add-on (HyperFrames {}) renders it, offline.", pinned.hyperframes));
  EXPECT_EQ(found.cli()->browser, fs::path(hyperframes_graphic::kSystemShell));

  // The stat's count-up, twelve frames at 3 a second: frame 9 is its poster's moment, 3 s in, with the number
  // counted up and the card not yet leaving.
  ScratchFolder project{"real-addon-project"};
  const auto* stat = packs::graphic("stat");
  ASSERT_TRUE(stat);
  std::ofstream(project / "stat.html", std::ios::binary) << stat->composition;
  GraphicContent graphic;
  graphic.template_name = std::string(composition::kVisualTemplate);
  graphic.propsJSON = composition::VisualSource{"stat.html", {}}.props_json_for_template(false, stat->full_id());
  SceneClip clip;
  clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{Time::per_second * 4});
  clip.clip.id = "clip_stat";
  graphics::SceneGraphic made;
  made.width = 640;
  made.height = 360;
  made.frame_duration = Time::per_second / 3;
  made.frames = 12;
  auto scene = std::make_shared<RenderScene>();
  scene->folder =
      std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(project.path()));
  const graphics::GraphicJob job{clip, made, scene};
  const fs::path movie = project / "entry/frames.mov";
  fs::create_directories(movie.parent_path());
  const auto rendered = HyperFramesGraphic().render_file(job, movie, {}, {});
  ASSERT_TRUE(rendered) << rendered.error();

  // The same page, seeked to 3 s, in the shell's own screenshot, both over black at the graphic's size: the
  // movie's frame 9 and the screenshot scaled as the render scales.
  auto prepared = prepare(job, project / "page");
  ASSERT_TRUE(prepared) << prepared.error();
  const auto shot = graphics_cache::testing::shell_screenshot(*prepared, 3, 640, 360);
  ASSERT_TRUE(shot) << shot.error();
  const std::string& still = *shot;
  const std::string frame = command_output(
      fmt::format("ffmpeg -v error -i '{}' -filter_complex \"[0:v]select=eq(n\\,9),format=rgba,premultiply=inplace=1,"
                  "format=rgb24\" -frames:v 1 -f rawvideo - 2>/dev/null",
                  movie.string()));
  ASSERT_EQ(frame.size(), 640u * 360 * 3);
  ASSERT_EQ(still.size(), frame.size());
  // The card is there (a tenth of the picture at least, its number counted up), and drawn alike.
  std::size_t lit = 0;
  for (std::size_t i = 0; i < frame.size(); i += 3) lit += frame[i] != 0 || frame[i + 1] != 0 || frame[i + 2] != 0;
  EXPECT_GT(lit, 640u * 360 / 10);
  const double ratio = graphics_cache::testing::psnr(frame, still);
  EXPECT_GT(ratio, 30.0) << "dB";
  if (const char* keep = std::getenv("CORVELIN_KEEP_REAL_RENDER")) {
    std::ofstream(fs::path(keep) / "frame.rgb", std::ios::binary) << frame;
    std::ofstream(fs::path(keep) / "still.rgb", std::ios::binary) << still;
    std::printf("PSNR %.1f dB, %zu lit pixels\n", ratio, lit);
  }
}

TEST_F(RealAddOn, APartThatDiffersFromItsPinIsRefusedBeforeAnythingIsUnpacked) {
  REQUIRE_REAL_ADDON();
  const std::string node = graphics_cache::testing::packed_name(Manifest::pinned().parts.front());
  const graphics_cache::testing::AddonParts parts([&](const std::string& name, std::string& bytes) {
    if (name == node) bytes[bytes.size() / 2] ^= 0x01;
  });
  InstallWatch watch(Manifest::pinned().download_bytes());
  auto installed = parts.store(folder()).install(watch);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), fmt::format("{} didn't match its pinned checksum, so nothing was installed.",
                                           Manifest::pinned().parts.front().file_name()));
  EXPECT_EQ(watch.step(), InstallStep::downloading);
  EXPECT_TRUE(fs::is_empty(support_.path()));
}

}  // namespace
}  // namespace corvelin::graphics_cache::addon
