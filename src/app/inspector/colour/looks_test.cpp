/*
 * Checks how look files are found, named, keyed and offered for rendering, together with the wheel
 * picture. The scan test works on real files in a scratch folder; the rest build media, tiles and
 * panels in memory and render no tile. Keys are compared with one another and not with a fixed
 * digest, so the tests hold the rule for when a picture changes, not the text that is hashed.
 */
#include "app/inspector/colour/looks.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/colour/wheel_face.h"
#include "app/inspector/panel.h"
#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::inspector::colour::looks_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Writes the file with a known modified time, making its folders first. The stream is a temporary
// that closes at the end of its statement; the time is set after that, as a later flush would
// replace the stamp.
void write(const fs::path& path, const std::string& text, std::int64_t stamp = 1'700'000'000) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(stamp))));
}

// A table of size 1 has 1 × 1 × 1 = 1 entry, so one row of three numbers makes a whole file.
const std::string kCube = "LUT_3D_SIZE 1\n0.5 0.5 0.5\n";

MediaItem clip_media() {
  MediaItem media = MediaItem::with_id("med_a", "rec/a.mov", MediaKind::video, MediaRole::camera);
  media.duration = Time::from_seconds(10);
  return media;
}

TEST(LookScan, FindsCubeFilesInAnyCaseAndSkipsHiddenBrokenAndLoopedOnes) {
  const ScratchFolder scratch("colour-looks");
  const auto folder = project_folder::ProjectFolder::create(scratch / "project");
  const fs::path lut = folder.assets_folder() / "lut";
  write(lut / "LOOK.CUBE", kCube, 1'700'000'100);
  write(lut / "look.Cube", kCube);
  write(lut / "look.cube.bak", kCube);
  write(lut / ".hidden" / "x.cube", kCube);
  write(lut / ".x.cube", kCube);
  write(lut / "sub" / "deep.cube", kCube);
  // This file and the empty one have the right extension but no table, which makes the two counted
  // as unreadable below.
  write(lut / "broken.cube", "nothing like a table\n");
  write(lut / "empty.cube", "");
  // The link points back at a folder above it; a scan that followed it would meet the same files
  // again under longer paths.
  fs::create_directory_symlink(lut, lut / "sub" / "loop");
  const fs::path shared = scratch / "Looks";
  write(shared / "teal.cube", kCube);

  const LookScan scan = scan_looks(folder, shared);
  std::vector<std::string> paths;
  for (const LookFile& file : scan.files) paths.push_back(file.path);
  // Project files come first in path order, where capitals sort before small letters: LOOK.CUBE,
  // look.Cube, then sub/deep.cube. The shared file follows them.
  EXPECT_EQ(paths,
            (std::vector<std::string>{folder.path(lut / "LOOK.CUBE"), folder.path(lut / "look.Cube"),
                                      folder.path(lut / "sub" / "deep.cube"), folder.path(shared / "teal.cube")}));
  EXPECT_EQ(scan.unreadable, 2u);
  ASSERT_EQ(scan.files.size(), 4u);
  EXPECT_EQ(scan.files[0].name, "LOOK");
  EXPECT_EQ(scan.files[0].modified, 1'700'000'100u);
  EXPECT_FALSE(scan.files[2].shared);
  EXPECT_TRUE(scan.files[3].shared);

  // The same files again compare equal; a missing shared folder is no error.
  EXPECT_EQ(scan_looks(folder, shared), scan);
  EXPECT_EQ(scan_looks(folder, scratch / "nowhere").files.size(), 3u);
}

TEST(LookScan, StemsAndTileMarks) {
  // Only the last dot of the file name cuts, so Warm.Film keeps its inner dot. A name whose only
  // dot comes first is kept whole, and dots in folder names such as dir.d don't count.
  const std::vector<std::pair<std::string, std::string>> stems = {{"looks/Warm.Film.cube", "Warm.Film"},
                                                                  {".cube", ".cube"},
                                                                  {"a/.cube", ".cube"},
                                                                  {"plain", "plain"},
                                                                  {"x.", "x"},
                                                                  {"/abs/dir.d/name", "name"}};
  for (const auto& [path, want] : stems) EXPECT_EQ(stem(path), want) << path;

  // For none and choose the mark comes from the key, not the label. The other tiles use the label
  // in small letters, with spaces and hyphens turned into underscores; the accented capital shows
  // that this goes beyond ASCII.
  const std::vector<std::tuple<std::string, std::string, std::string>> marks = {
      {"none", "No look", "colour-look-none"},
      {"choose", "Choose\u2026", "colour-look-choose"},
      {"a.cube", "Warm Film 2", "colour-look-warm_film_2"},
      {"b.cube", "\u00c9t\u00e9-Look", "colour-look-\u00e9t\u00e9_look"},
  };
  for (const auto& [key, label, want] : marks) EXPECT_EQ((LookTile{key, label, std::nullopt}.mark()), want);
}

TEST(LookTiles, KeysChangeWithPathDurationParametersAndTime) {
  const MediaItem media = clip_media();
  const LookTile tile = look_tile(media, "assets/lut/warm.cube", "warm", LookRef{"assets/lut/warm.cube", 5});
  ASSERT_TRUE(tile.picture);
  ASSERT_EQ(tile.picture->effects.size(), 1u);
  const Effect& lut = tile.picture->effects[0];
  EXPECT_TRUE(lut.id.starts_with("fx_"));
  EXPECT_EQ(lut.type, "lut");
  EXPECT_EQ(lut.params, (std::map<std::string, ParamValue>{{"path", ParamValue::string("assets/lut/warm.cube")}}));
  EXPECT_EQ(tile.picture->media, "med_a");
  const std::string key = tile.picture->key;
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key, tile_key(media, tile.picture->effects, 5));

  // Without a look there is no file to take a time from, so the key is made with 0.
  const auto none = look_tile(media, "none", "No look", std::nullopt);
  EXPECT_TRUE(none.picture->effects.empty());
  EXPECT_EQ(none.picture->key, tile_key(media, {}, 0));

  MediaItem moved = media;
  moved.path = "rec/b.mov";
  MediaItem unknown_length = media;
  unknown_length.duration.reset();
  std::vector<Effect> other = tile.picture->effects;
  other[0].params["path"] = ParamValue::string("assets/lut/cool.cube");
  std::vector<Effect> switched_off = tile.picture->effects;
  switched_off[0].enabled = false;
  // Each key differs from the first in one input: the media path, the duration, the look's path,
  // then the modified time, 6 in place of 5.
  const std::vector<std::string> changed = {tile_key(moved, tile.picture->effects, 5),
                                            tile_key(unknown_length, tile.picture->effects, 5),
                                            tile_key(media, other, 5), tile_key(media, tile.picture->effects, 6)};
  for (const std::string& k : changed) EXPECT_NE(k, key);
  // A switched-off effect shows nothing, so it names the same picture as no effect.
  EXPECT_EQ(tile_key(media, switched_off, 0), tile_key(media, {}, 0));
}

TEST(LookTiles, NextTileFollowsTheRowsOnScreen) {
  const auto picture = [](std::string key) { return TilePicture{std::move(key), "med_a", {}}; };
  TakeRow first;
  first.picture = picture("k1");
  TakeRow missing;  // a take whose media item is gone has no picture
  TakeRow last;
  last.picture = picture("k5");
  Panel panel;
  // The choose tile has no picture and is stepped over, so k2 leads to k3. k5 sits in a copy row
  // and in a take row but is expected once, as its key is done after the first time.
  panel.cards = {
      Card{"one",
           {Row{Row::Take{first}}, Row{Row::Note{"n"}},
            Row{Row::Looks{{LookTile{"none", "No look", picture("k2")},
                            LookTile{"choose", "Choose\u2026", std::nullopt}, LookTile{"x", "x", picture("k3")}},
                           "none"}}},
           std::nullopt,
           std::nullopt,
           std::nullopt},
      Card{"two",
           {Row{Row::Take{missing}}, Row{Row::CopyTo{{last}}}, Row{Row::Take{last}}},
           std::nullopt,
           std::nullopt,
           std::nullopt},
  };
  std::set<std::string> done;
  const auto next = [&] {
    const auto ask = next_tile(panel, [&](std::string_view key) { return done.contains(std::string(key)); });
    return ask ? ask->key : std::string("-");
  };
  std::vector<std::string> order;
  // Each round asks again from the top of the panel with one more key done; a picture offered
  // again after that would keep the loop going forever.
  for (std::string key = next(); key != "-"; key = next()) {
    order.push_back(key);
    done.insert(key);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"k1", "k2", "k3", "k5"}));
}

TEST(WheelFace, GreyAtTheCentreAndTheBackgroundInTheCorners) {
  // The second background has three different bytes, so swapped colour channels show, which a grey
  // one would hide.
  for (const std::uint32_t background : {0x171717u, 0x030201u}) {
    const std::uint32_t n = 192;
    const std::vector<std::uint8_t> pixels = wheel_face(n, background);
    ASSERT_EQ(pixels.size(), std::size_t(n) * n * 4);
    const auto pixel = [&](std::uint32_t row, std::uint32_t column) {
      const std::size_t at = (std::size_t(row) * n + column) * 4;
      return std::array<int, 4>{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    };
    EXPECT_EQ(pixel(n / 2, n / 2), (std::array<int, 4>{42, 46, 49, 255}));
    // The lowest byte comes first in a pixel: 0x030201 gives 1, 2, 3 and then 255.
    const std::array<int, 4> bg = {int(background & 0xFF), int((background >> 8) & 0xFF),
                                   int((background >> 16) & 0xFF), 255};
    for (const auto& [row, column] : {std::pair{0u, 0u}, {0u, n - 1}, {n - 1, 0u}, {n - 1, n - 1}})
      EXPECT_EQ(pixel(row, column), bg) << row << "," << column;
    // Near the rim on the right the colour is strong: not grey.
    const auto rim = pixel(n / 2, n - 8);
    EXPECT_FALSE(rim[0] == rim[1] && rim[1] == rim[2]);
  }
  EXPECT_TRUE(wheel_face(0, 0).empty());
}

}  // namespace
}  // namespace corvelin::app::inspector::colour::looks_test
