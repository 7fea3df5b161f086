/*
 * Checks the JSON form and the equality of a clip's picture settings and of the smaller records
 * inside them. Table cases go through read_then_write, which reads a text and gives back either
 * the written text or a line starting "error: " with the path to the failing value. Written texts
 * are mostly compared whole, so a changed default, key or error wording shows up here. Other cases
 * read a value or build one by hand and look at its fields.
 */
#include "core/model/video_properties.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/model/tri_state.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// What an empty object writes: the five keys that are put out even at their defaults. The sorted
// key order is that of the written text, not the order of the calls in write().
constexpr const char* kVideoDefaultsWritten =
    R"({"crop":{"bottom":0,"left":0,"right":0,"top":0},"effects":[],"formatOverrides":{},"opacity":1,)"
    R"("transform":{"position":{"x":0.5,"y":0.5},"rotation":0,"scale":1}})";

FormatOverride hidden_override() {
  FormatOverride f;
  f.hidden = true;
  return f;
}

// A present false, which compares unequal to an absent cutout.
FormatOverride cutout_off_override() {
  FormatOverride f;
  f.cutout = false;
  return f;
}

// Sets id and type alone; the remaining fields keep Effect's own defaults.
Effect effect(const char* id, const char* type) {
  Effect e;
  e.id = id;
  e.type = type;
  return e;
}

// In the failure table, result is the whole output; in the blend table it is a fragment to search
// for, or empty for the plain defaults.
struct Case {
  const char* json;
  const char* result;
};

TEST(VideoProperties, ReadsDefaultsAndWritesTheAlwaysKeys) {
  auto v = from_json<VideoProperties>(Json(Object{}));
  ASSERT_TRUE(v.has_value());
  // Ties two sets of defaults together: those the codec passes to get_or and those of the struct's
  // own initialisers. Changing one without the other fails here.
  EXPECT_EQ(*v, VideoProperties{});
  EXPECT_EQ(v->transform, Transform::defaults());
  EXPECT_EQ(v->crop, Crop::defaults());
  EXPECT_EQ(read_then_write<VideoProperties>("{}"), kVideoDefaultsWritten);
  // Null is the same as missing for every defaulted and optional key.
  EXPECT_EQ(
      read_then_write<VideoProperties>(
          R"({"transform":null,"crop":null,"opacity":null,"cutout":null,"effects":null,"layoutPreset":null,)"
          R"("formatOverrides":null,"blend":null,"glow":null,"spotlight":null,"cameraMove":null,"ownFraming":null})"),
      kVideoDefaultsWritten);
}

TEST(VideoProperties, ReadsAndFailsWithFullPaths) {
  // A path joins keys with dots and gives a list position in brackets from 0, so a second effect
  // without a type is reported at effects.[1].type. 1e999 is well-formed JSON but exceeds a
  // double, and fails at its key rather than turning into infinity. An error at the root has no
  // path.
  const Case cases[] = {
      {R"({"opacity":"0.5"})", "error: opacity: expected a number"},
      {R"({"opacity":1e999})", "error: opacity: number out of range"},
      {R"({"transform":{"position":{"x":0.2}}})", R"(error: transform.position.y: no value for key "y")"},
      {R"({"transform":[]})", "error: transform: expected an object"},
      {R"({"crop":{"left":true}})", "error: crop.left: expected a number"},
      {R"({"cutout":{"mode":"people"}})",
       "error: cutout.mode: cannot initialize CutoutMode from invalid String value people"},
      {R"({"cutout":{"repairMasks":[{"rect":{"x":0,"y":0,"width":1,"height":1}},{}]}})",
       R"(error: cutout.repairMasks.[1].rect: no value for key "rect")"},
      {R"({"cutout":{"repairMasks":[{"shape":"circle","rect":{"x":0,"y":0,"width":1,"height":1}}]}})",
       "error: cutout.repairMasks.[0].shape: cannot initialize MaskShape from invalid String value circle"},
      {R"({"cutout":{"repairMasks":[{"mode":"Include","rect":{"x":0,"y":0,"width":1,"height":1}}]}})",
       "error: cutout.repairMasks.[0].mode: cannot initialize MaskMode from invalid String value Include"},
      {R"({"cutout":{"repairMasks":[{"rect":{"x":0,"y":0,"width":1}}]}})",
       R"(error: cutout.repairMasks.[0].rect.height: no value for key "height")"},
      {R"({"effects":[{"type":"blur"},{"id":"fx_1"}]})", R"(error: effects.[1].type: no value for key "type")"},
      {R"({"layoutPreset":7})", "error: layoutPreset: expected a string"},
      {R"({"formatOverrides":{"portrait":{"hidden":1}}})", "error: formatOverrides.portrait.hidden: expected a bool"},
      {R"({"formatOverrides":[]})", "error: formatOverrides: expected an object"},
      {R"({"blend":3})", "error: blend: expected a string"},
      {R"({"ownFraming":"yes"})", "error: ownFraming: expected a bool"},
      {R"({"glow":{"size":"big"}})", "error: glow.size: expected a number"},
      {R"({"cameraMove":{"move":"push"}})", R"(error: cameraMove.duration: no value for key "duration")"},
      {R"({"cameraMove":{"move":"zoom","duration":1}})",
       "error: cameraMove.move: cannot initialize CameraMoveKind from invalid String value zoom"},
      {"[]", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<VideoProperties>(c.json), c.result) << c.json;
}

TEST(VideoProperties, BlendWordsThatNameNoModeReadAsNormal) {
  // An empty result stands for normal. Matching is by exact case, so "SoftLight" counts as unknown
  // just like "sparkle".
  const Case cases[] = {
      {R"({"blend":"softLight"})", R"("blend":"softLight")"},
      {R"({"blend":"darken"})", R"("blend":"darken")"},
      {R"({"blend":"normal"})", ""},
      {R"({"blend":"sparkle"})", ""},
      {R"({"blend":"SoftLight"})", ""},
      {R"({"blend":""})", ""},
  };
  for (const Case& c : cases) {
    const std::string written = read_then_write<VideoProperties>(c.json);
    // Normal is checked by comparing the whole text, as a search for an empty fragment would
    // succeed on any text.
    if (*c.result == '\0')
      EXPECT_EQ(written, kVideoDefaultsWritten) << c.json;
    else
      EXPECT_NE(written.find(c.result), std::string::npos) << c.json << " -> " << written;
  }
}

TEST(VideoProperties, AcceptsOutOfRangeNumbersAsTheyStand) {
  auto v = from_json<VideoProperties>(*parse(
      R"({"opacity":3,"transform":{"scale":-2,"rotation":720},"crop":{"left":0.7,"right":0.7},"layoutPreset":"any text"})"));
  ASSERT_TRUE(v.has_value()) << v.error().to_string();
  EXPECT_EQ(v->opacity, 3);
  EXPECT_EQ(v->transform.scale, -2);
  // Adding a double to itself is exact, so the sum is the very double that 1.4 is stored as and an
  // exact comparison holds.
  EXPECT_EQ(v->crop.left + v->crop.right, 1.4);
  EXPECT_EQ(v->layoutPreset, "any text");
}

TEST(VideoProperties, PresentPartsSurviveAWriteAndRead) {
  // The text must already be in written form for the comparison with itself to hold: keys sorted,
  // always-written keys present, and no value that would be left out, so blend is not normal and
  // ownFraming is true.
  const char* json =
      R"({"blend":"screen","cameraMove":{"anchor":{"x":0.4,"y":0.5},"direction":"in","duration":2,"move":"push",)"
      R"("start":0,"strength":50},"crop":{"bottom":0.1,"left":0,"right":0,"top":0},"cutout":{"choke":1,)"
      R"("edgeFeather":2,"enabled":false,"mode":"person","repairMasks":[{"cornerRadius":0.1,"feather":0,"mode":"exclude",)"
      R"("rect":{"height":0.5,"width":0.5,"x":0.25,"y":0.25},"shape":"roundedRectangle"}]},"effects":[{"enabled":true,)"
      R"("id":"fx_a","params":{"amount":0.5},"type":"blur"}],"formatOverrides":{"portrait":{"hidden":true},)"
      R"("square":{"crop":{"bottom":0,"left":0.2,"right":0.2,"top":0},"cutout":false,"hidden":false}},)"
      R"("glow":{"color":"#FF0000","size":24,"strength":60},"layoutPreset":"pipRight","opacity":0.5,"ownFraming":true,)"
      R"("spotlight":{"amount":55,"blur":0,"softness":24},"transform":{"position":{"x":0.5,"y":0.5},"rotation":0,"scale":1}})";
  EXPECT_EQ(read_then_write<VideoProperties>(json), json);
}

TEST(SmallPictureRecords, ReadDefaultsAndWriteEveryKey) {
  EXPECT_EQ(read_then_write<Transform>("{}"), R"({"position":{"x":0.5,"y":0.5},"rotation":0,"scale":1})");
  EXPECT_EQ(read_then_write<Crop>(R"({"top":0.25})"), R"({"bottom":0,"left":0,"right":0,"top":0.25})");
  EXPECT_EQ(read_then_write<Cutout>("{}"),
            R"({"choke":0,"edgeFeather":2,"enabled":true,"mode":"personAndProps","repairMasks":[]})");
  // A partly given cut-out is completed with the same values an empty one gets.
  EXPECT_EQ(read_then_write<Cutout>(R"({"enabled":null,"choke":3})"),
            R"({"choke":3,"edgeFeather":2,"enabled":true,"mode":"personAndProps","repairMasks":[]})");
  EXPECT_EQ(
      read_then_write<Mask>(R"({"rect":{"x":0,"y":0,"width":1,"height":1}})"),
      R"({"cornerRadius":0,"feather":0,"mode":"include","rect":{"height":1,"width":1,"x":0,"y":0},"shape":"rectangle"})");
  // A mask's rect has no default, unlike its other keys, so null fails.
  EXPECT_EQ(read_then_write<Mask>(R"({"rect":null})"), R"(error: rect: null for key "rect")");
  EXPECT_EQ(read_then_write<FormatOverride>("{}"), R"({"hidden":false})");
}

TEST(FormatOverride, CutoutKeepsAllThreeStates) {
  // The last two fields hold the expected answer when the clip's own cut-out switch is on and when
  // it is off. An absent flag follows the switch (true, false); a present one gives the same
  // answer for both.
  struct ThreeState {
    const char* json;
    const char* written;
    std::optional<bool> cutout;
    bool with_clip_cutout_on;
    bool with_clip_cutout_off;
  };
  const ThreeState cases[] = {
      {R"({})", R"({"hidden":false})", std::nullopt, true, false},
      {R"({"cutout":null})", R"({"hidden":false})", std::nullopt, true, false},
      {R"({"cutout":false})", R"({"cutout":false,"hidden":false})", false, false, false},
      {R"({"cutout":true})", R"({"cutout":true,"hidden":false})", true, true, true},
  };
  for (const ThreeState& c : cases) {
    auto f = from_json<FormatOverride>(*parse(c.json));
    ASSERT_TRUE(f.has_value()) << c.json;
    EXPECT_EQ(f->cutout, c.cutout) << c.json;
    EXPECT_EQ(flag_or(f->cutout, true), c.with_clip_cutout_on) << c.json;
    EXPECT_EQ(flag_or(f->cutout, false), c.with_clip_cutout_off) << c.json;
    EXPECT_EQ(read_then_write<FormatOverride>(c.json), c.written) << c.json;
  }
  EXPECT_NE(FormatOverride{}, cutout_off_override());
  EXPECT_EQ(read_then_write<FormatOverride>(R"({"cutout":"no"})"), "error: cutout: expected a bool");
}

TEST(VideoProperties, Equality) {
  VideoProperties a;
  // The two maps are filled in opposite order; std::map sorts by key, so they compare equal.
  a.formatOverrides["portrait"] = hidden_override();
  a.formatOverrides["square"] = cutout_off_override();
  VideoProperties b;
  b.formatOverrides["square"] = cutout_off_override();
  b.formatOverrides["portrait"] = hidden_override();
  EXPECT_EQ(a, b);

  // The same effects swapped: the list order is the order of application, so it counts.
  a.effects = {effect("fx_1", "blur"), effect("fx_2", "glow")};
  b.effects = {a.effects[1], a.effects[0]};
  EXPECT_NE(a, b);

  VideoProperties zero;
  zero.opacity = 0.0;
  VideoProperties negative_zero;
  negative_zero.opacity = -0.0;
  EXPECT_EQ(zero, negative_zero);

  // NaN is unequal to itself, so even a plain copy compares as different; code that detects
  // changes by comparison would see one here.
  VideoProperties nan;
  nan.opacity = std::nan("");
  const VideoProperties copy = nan;
  EXPECT_NE(nan, copy);

  // Having a cut-out with default values is not the same as having none.
  VideoProperties no_cutout;
  VideoProperties default_cutout;
  default_cutout.cutout = Cutout{};
  EXPECT_NE(no_cutout, default_cutout);
}

}  // namespace
}  // namespace corvelin
