/*
 * Checks JSON reading and writing of scenes, reading of audio levels, conversion of the older
 * placement, and preset filtering. Most cases parse literal JSON through `read` and compare whole
 * records, so a wrong field shows up even when the case does not name it. Decoding failures are
 * compared by their full text, key path included. The conversion runs over a table of placements
 * and canvases, followed by exact comparisons for the last digit.
 */
#include "format/edit/edit_scene.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin::format {
namespace {

using testing_support::read_then_write;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// `text` must be valid JSON, because the parse result is dereferenced unchecked; only decoding
// errors come back in the result.
template <class T>
Result<T, DecodeError> read(std::string_view text) {
  return from_json<T>(*parse(text));
}

TEST(EditScene, EmptyObjectGivesDefaultsAndWritesAllThreeKeys) {
  const EditScene s = read<EditScene>("{}").value();
  EXPECT_EQ(s.style, EditStyle::defaults());
  EXPECT_EQ(s.camera, EditCameraLayer{});
  EXPECT_EQ(s.screen, EditScreenLayer{});
  EXPECT_EQ(read<EditScene>(R"({"style":null,"camera":null,"screen":null})").value(), s);

  const Json j = to_json(s);
  // `o` refers into `j`, so `j` has to outlive it.
  const Object& o = *j.as_object();
  ASSERT_EQ(o.size(), 3u);
  // The keys come out in alphabetical order, not in the order the codec puts them. The vertical
  // centre must keep all its digits, or the scene read back below would not be equal.
  EXPECT_EQ(to_compact(*o.find("camera")),
            R"({"centerX":0.863125,"centerY":0.8500000000000001,"isMirrored":false,"isVisible":true,)"
            R"("relativeHeight":0.24,"shape":"rounded"})");
  EXPECT_EQ(to_compact(*o.find("screen")), R"({"centerX":0.5,"centerY":0.5,"scale":1})");
  EXPECT_EQ(from_json<EditScene>(j).value(), s);
}

TEST(EditScene, LayersReadEachKeyWithoutClamping) {
  EXPECT_EQ(
      read_then_write<EditScene>(R"({"camera":{"shape":"circle"}})"),
      read_then_write<EditScene>(R"({"camera":{"shape":"circle","centerX":0.863125,"centerY":0.8500000000000001}})"));
  // The -2 and the 7 come through unchanged, while the null scale reads as 1.
  const EditScene s = read<EditScene>(R"({"camera":{"shape":"pill","isVisible":false,"isMirrored":true,"centerX":-2,)"
                                      R"("relativeHeight":7},"screen":{"scale":null,"centerY":1.5}})")
                          .value();
  // `center_y` is left out of the initialiser, so its default is expected.
  EXPECT_EQ(
      s.camera,
      (EditCameraLayer{
          .is_visible = false, .shape = LayoutShape::pill, .center_x = -2, .relative_height = 7, .is_mirrored = true}));
  EXPECT_EQ(s.screen, (EditScreenLayer{.center_y = 1.5}));
}

TEST(EditScene, WrongTypesAndShapeWordsFailWithTheirPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Shape words are case-sensitive, 1 is not a bool and "2" is not a number. When the scene itself
  // is not an object, the message has no path in front.
  const Case cases[] = {
      {R"({"camera":{"shape":"square"}})",
       "camera.shape: cannot initialize EditCameraShape from invalid String value square"},
      {R"({"camera":{"shape":"Circle"}})",
       "camera.shape: cannot initialize EditCameraShape from invalid String value Circle"},
      {R"({"camera":{"isVisible":1}})", "camera.isVisible: expected a bool"},
      {R"({"screen":{"scale":"2"}})", "screen.scale: expected a number"},
      {R"({"screen":[]})", "screen: expected an object"},
      {R"({"style":{"padding":true}})", "style.padding: expected a number"},
      {R"("scene")", "expected an object"},
  };
  for (const Case& c : cases) {
    auto r = read<EditScene>(c.json);
    // An assertion, since reading `error()` below needs a failed result.
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

TEST(EditAudio, ReadsLevelsAndMutes) {
  EXPECT_EQ(read<EditAudio>(R"({"micMuted":true})").value(), (EditAudio{.mic_muted = true}));
  EXPECT_EQ(read<EditAudio>(R"({"micLevel":0.5,"systemLevel":null,"systemMuted":true})").value(),
            (EditAudio{.mic_level = 0.5, .system_muted = true}));
  EXPECT_EQ(read<EditAudio>(R"({"systemMuted":"no"})").error().to_string(), "systemMuted: expected a bool");
}

TEST(EditCameraLayer, LegacyPlacesTheBoxInItsCorner) {
  struct Case {
    EditPiPPlacement placement;
    double width, height;
    double center_x, center_y, relative_height;
  };
  // The double next above 0.85, which the arithmetic yields where exact decimals would give 0.85.
  const double just_above_085 = std::nextafter(0.85, 1.0);
  using C = EditPiPCorner;
  // In the bottom-left row 0.01 rises to 0.05 and -1 to 0, so the box is 0.8 by 0.45 with no gap,
  // and its centre is 0.4 / 16 = 0.025 across and 8.775 / 9 = 0.975 down.
  const Case cases[] = {
      {{}, 16, 9, 0.863125, just_above_085, 0.24},
      {{C::topLeft}, 16, 9, 0.136875, 0.15000000000000002, 0.24},
      // Too wide for the room between the margins: shrunk to 1.6 by 0.9, the height kept as asked.
      {{C::topRight, 0.5, 0.45}, 16, 9, 0.6968750000000001, 0.5, 0.5},
      // Non-finite values take the defaults; out-of-range ones are clamped.
      {{C::bottomRight, kNaN, kInf}, 16, 9, 0.863125, just_above_085, 0.24},
      {{C::bottomRight, -kInf, kNaN}, 16, 9, 0.863125, just_above_085, 0.24},
      {{C::bottomLeft, 0.01, -1}, 16, 9, 0.025, 0.975, 0.05},
      {{C::topLeft, 3, 0}, 16, 9, 0.5, 0.5, 1},
      // No usable canvas: centred, the height still clamped.
      {{C::topLeft, 3, 0.1}, 0, 9, 0.5, 0.5, 1},
      {{C::topLeft, 0.3, 0.1}, 16, kNaN, 0.5, 0.5, 0.3},
      {{C::topLeft, 0.3, 0.1}, -16, 9, 0.5, 0.5, 0.3},
  };
  for (const Case& c : cases) {
    const EditCameraLayer layer = EditCameraLayer::legacy(c.placement, c.width, c.height);
    // Adds the layer's JSON to a failure message below, to help tell which row failed.
    SCOPED_TRACE(to_compact(to_json(layer)));
    // This comparison allows four units in the last place, so the exact digits are pinned after
    // the loop.
    EXPECT_DOUBLE_EQ(layer.center_x, c.center_x);
    EXPECT_DOUBLE_EQ(layer.center_y, c.center_y);
    EXPECT_EQ(layer.relative_height, c.relative_height);
    EXPECT_EQ(layer.shape, LayoutShape::rounded);
    EXPECT_TRUE(layer.is_visible);
    EXPECT_FALSE(layer.is_mirrored);
  }
  // The default layer is exactly what the default placement gives.
  EXPECT_EQ(EditCameraLayer::legacy({}, 16, 9), EditCameraLayer{});
  // Plain equality: a change to the arithmetic that moves only the last digit fails here.
  EXPECT_EQ(EditCameraLayer::legacy({C::topRight, 0.5, 0.45}, 16, 9).center_x, 0.6968750000000001);
  EXPECT_EQ(EditCameraLayer::legacy({C::topLeft}, 16, 9).center_y, 0.15000000000000002);
}

TEST(EditScenePreset, ListKeepsTheScenesThatRead) {
  // Only "a" and "c" read: "b" has an unknown shape word and "d" is a number, not an object.
  const std::vector<EditScenePreset::Source> sources = {
      {"a", "Corner", *parse(R"({"camera":{"shape":"circle"}})")},
      {"b", "Broken", *parse(R"({"camera":{"shape":"hexagon"}})")},
      {"c", "Plain", *parse("{}")},
      {"d", "Not a scene", Json(3)},
  };
  const std::vector<EditScenePreset> presets = EditScenePreset::list_from(sources);
  // Stops the test before the indexing below if the count is wrong.
  ASSERT_EQ(presets.size(), 2u);
  EditScene corner;
  corner.camera.shape = LayoutShape::circle;
  EXPECT_EQ(presets[0], EditScenePreset::create("a", "Corner", corner));
  EXPECT_EQ(presets[1], EditScenePreset::create("c", "Plain", EditScene{}));
}

}  // namespace
}  // namespace corvelin::format
