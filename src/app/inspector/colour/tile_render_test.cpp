/*
 * Checks tile rendering, the colour panel's tick and the import of look files against real files
 * on disk. The files live in a ScratchFolder or under the engine fixture's dir_. Finished pictures
 * are judged from outside by running ffprobe on them, so that program has to be on the path.
 * Failures are looked at as closely as results: a failed render must leave no folder behind, and a
 * refused import must leave the project's revision as it was.
 */
#include "app/inspector/colour/tile_render.h"

#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::app::inspector::colour::tile_render_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// A cube of size N lists N³ colours, so size 1 is complete with the single row given here.
const std::string kCube = "LUT_3D_SIZE 1\n0.5 0.5 0.5\n";

// "png,240,136": the codec and size ffprobe reads back.
std::string probe(const fs::path& picture) {
  // ffprobe's own messages are dropped, so a missing or unreadable picture comes back as an empty
  // text and fails the caller's comparison.
  std::string out = av::mux::command_output(fmt::format(
      "ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '{}' 2>/dev/null", picture.string()));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Describes a video by its numbers alone. No test here writes missing.mov, so whatever is asked of
// this item has to work without the file.
MediaItem sized(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
  MediaItem media = MediaItem::with_id("med_a", "missing.mov", MediaKind::video, MediaRole::camera);
  media.hasVideo = true;
  media.width = width;
  media.height = height;
  media.duration = Time::from_seconds(9);
  return media;
}

TEST(TileRender, TileSizesFollowTheMediaShape) {
  // The width stays 240 and the height follows the shape: 240 × 1920 / 1080 = 426.67 is cut to
  // 426. A missing, zero or negative side falls back to 16:9, which gives 135. The extremes are
  // held in range: 100000 × 1 would be 0.0024 high and becomes 1, and 1 × INT64_MAX stops at
  // INT64_MAX instead of overflowing.
  const std::vector<std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>, std::int64_t>> cases = {
      {1920, 1080, 135}, {1080, 1920, 426}, {std::nullopt, std::nullopt, 135}, {0, 1080, 135},
      {1920, -5, 135},   {100000, 1, 1},    {1, INT64_MAX, INT64_MAX}};
  for (const auto& [w, h, high] : cases) EXPECT_EQ(tile_size(sized(w, h)), std::pair(std::int64_t{240}, high));
}

TEST(TileRender, RendersAPngUnderItsNameAndLeavesNoPartialFile) {
  const ScratchFolder scratch("colour-tiles");
  const auto folder = project_folder::ProjectFolder::create(scratch.path());
  struct Case {
    MediaItem media;
    std::int64_t numerator, denominator;
    std::string probed;
  };
  // The written picture has an even height, so a tile size of 135 probes as 136 while 426 stays.
  // The rates 0/1 and 30/0 give no usable frame length and must still end in a picture.
  std::vector<Case> cases = {
      {sized(1920, 1080), 30, 1, "png,240,136"},
      {sized(1080, 1920), 25, 1, "png,240,426"},
      {sized(std::nullopt, std::nullopt), 0, 1, "png,240,136"},
      {sized(1280, 720), 30, 0, "png,240,136"},
  };
  cases.push_back({sized(640, 480), 30, 1, "png,240,180"});
  // A duration below zero must not stop the render either.
  cases.back().media.duration = Time::from_seconds(-4);
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file, so a picture left by an earlier case can't pass for a later
    // one.
    const fs::path output = scratch / fmt::format("tile{}.png", n++);
    const auto rendered = render_tile(c.media, {}, c.numerator, c.denominator, folder, nullptr, output);
    ASSERT_TRUE(rendered) << rendered.error();
    EXPECT_EQ(probe(output), c.probed) << output;
    EXPECT_FALSE(fs::exists(fs::path(output).replace_extension("partial")));
  }
  // An output folder that isn't there fails with a text and leaves nothing behind.
  const fs::path nowhere = scratch / "gone" / "tile.png";
  const auto failed = render_tile(sized(1920, 1080), {}, 30, 1, folder, nullptr, nowhere);
  // Stops here if the render went through, because error() holds a text only after a failure.
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("partial"), std::string::npos) << failed.error();
  EXPECT_FALSE(fs::exists(scratch / "gone"));
}

TEST(TileRender, TheTickDrawsTheWheelAfreshAndScansTheSharedLooks) {
  const ScratchFolder scratch("colour-tick");
  const auto folder = project_folder::ProjectFolder::create(scratch / "project");
  const fs::path pictures = scratch / "pictures" / "colour";
  fs::create_directories(pictures);
  // The unnamed stream closes at the end of its statement, so the file is complete on disk before
  // the tick runs.
  std::ofstream(pictures / "old-tile.png") << "x";
  fs::create_directories(scratch / "library" / "Looks");
  std::ofstream(scratch / "library" / "Looks" / "teal.cube") << kCube;

  const ColourTick tick =
      colour_tick(pictures, folder, {{"SV_ENGINE_LIBRARY", project_folder::path_text(scratch / "library")}});
  EXPECT_EQ(tick.picture_folder, pictures);
  ASSERT_TRUE(tick.wheel);
  EXPECT_EQ(*tick.wheel, pictures / "wheel.png");
  EXPECT_EQ(probe(*tick.wheel), "png,192,192");
  // Old tiles go, yet wheel.png in the same folder is there afterwards.
  EXPECT_FALSE(fs::exists(pictures / "old-tile.png"));
  ASSERT_EQ(tick.scan.files.size(), 1u);
  EXPECT_TRUE(tick.scan.files[0].shared);
  EXPECT_EQ(tick.scan.files[0].name, "teal");

  // Without a picture folder there is nowhere to draw the wheel, and a library that doesn't exist
  // counts as one without looks.
  const ColourTick bare = colour_tick(std::nullopt, folder, {{"SV_ENGINE_LIBRARY", "/nowhere/at/all"}});
  EXPECT_FALSE(bare.wheel);
  EXPECT_TRUE(bare.scan.files.empty());
}

class ColourImport : public EngineFixture {};

TEST_F(ColourImport, RefusesWhatIsNoReadableCubeFileAndImportsTheRest) {
  const fs::path outside = dir_ / "picked";
  fs::create_directories(outside);
  std::ofstream(outside / "look.txt") << kCube;
  std::ofstream(outside / "look.cube.bak") << kCube;
  std::ofstream(outside / "broken.CUBE") << "no table here\n";
  std::ofstream(outside / "Warm.Cube") << kCube;
  const std::int64_t before = revision();

  // Only the last extension counts, in any letter case: look.cube.bak is refused by name, while
  // broken.CUBE passes that check and fails on its content. A file that isn't there gets the same
  // text as an unreadable one.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"look.txt", "That isn't a .cube file."},
      {"look.cube.bak", "That isn't a .cube file."},
      {"broken.CUBE", "That .cube file can't be read."},
      {"missing.cube", "That .cube file can't be read."},
  };
  for (const auto& [name, text] : refused) {
    const auto result = colour_import(outside / name, *service_);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), text);
  }
  EXPECT_EQ(revision(), before);

  // The mixed-case name is accepted and kept, and the returned path has to lead to a file inside
  // the project's folder.
  const auto imported = colour_import(outside / "Warm.Cube", *service_);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_TRUE(imported->ends_with("Warm.Cube")) << *imported;
  EXPECT_TRUE(fs::exists(project_folder::ProjectFolder::from_project_file(file_).url_for_path(*imported)));
}

}  // namespace
}  // namespace corvelin::app::inspector::colour::tile_render_test
