/*
 * Checks how an edit style is read from JSON, written back and sanitised, and how its colour
 * parser and gradient catalogue behave. Most tests are tables: each row goes through one
 * conversion and is compared with an exact result, with the row's input usually in the failure
 * message. Reading and sanitising are separate stages. Reading fills in missing keys and may leave
 * odd colours, ids and angles alone; sanitising is what limits and normalises them. A new
 * expectation therefore belongs to the stage that produces it.
 */
#include "format/edit/edit_style.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin::format {
namespace {

using B = EditStyleBackground;
// NaN and infinity can't be written as JSON numbers, so rows that need them set the field directly
// and go through sanitized().
constexpr double kStyleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kStyleInf = std::numeric_limits<double>::infinity();

// The parse result is dereferenced unchecked, so the text must be well-formed JSON. Only errors
// from decoding the style come back in the Result.
Result<EditStyle, DecodeError> read_style(std::string_view text) { return from_json<EditStyle>(*parse(text)); }

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure the
// caller goes on with a default style, so later mismatches in the same test may only be
// consequences of this one.
EditStyle read_ok(std::string_view text) {
  auto r = read_style(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().to_string());
  return r ? *r : EditStyle{};
}

TEST(EditStyle, EmptyObjectIsTheDefaultStyle) {
  const EditStyle s = read_ok("{}");
  EXPECT_EQ(s, EditStyle::defaults());
  EXPECT_EQ(s.background, B{});
  EXPECT_EQ(s.inset_color_hex, "#FFFFFF");
  EXPECT_EQ(s.pointer_scale, 1.5);
  EXPECT_TRUE(s.click_ripples);
  EXPECT_EQ(s.click_ripple_color_hex, "#E34611");
  EXPECT_EQ(s.motion_blur, 0.5);
  // Written back, only the always-written keys appear: the rest are at their defaults.
  EXPECT_EQ(to_compact(to_json(s)),
            R"({"automaticallyReservesShadowSpace":false,"background":{"kind":"none"},"clickRippleColorHex":"#E34611",)"
            R"("clickRipples":true,"cornerRadius":0,"inset":0,"insetColorHex":"#FFFFFF","padding":0,)"
            R"("pipCornerRadius":0,"pipShadowStrength":0,"shadowStrength":0})");
}

// Some missing keys take their value from another field instead of a constant. Reserving shadow
// space follows whether the shadow strength is above zero, and the pip inset and its colour follow
// the main inset.
TEST(EditStyle, MissingFieldsFollowOtherFields) {
  EXPECT_TRUE(read_ok(R"({"shadowStrength":0.3})").automatically_reserves_shadow_space);
  // An explicit false beats the value that a strength of 0.3 would otherwise imply.
  EXPECT_FALSE(read_ok(R"({"shadowStrength":0.3,"automaticallyReservesShadowSpace":false})")
                   .automatically_reserves_shadow_space);
  EXPECT_FALSE(read_ok(R"({"shadowStrength":0})").automatically_reserves_shadow_space);

  const EditStyle inset = read_ok(R"({"inset":0.01,"insetColorHex":"#112233"})");
  EXPECT_EQ(inset.pip_inset, 0.01);
  EXPECT_EQ(inset.pip_inset_color_hex, "#112233");
  // The pip values equal what a reader would infer from the inset, so neither key is written.
  // Searching for "pipInset" covers both, because it is also the start of "pipInsetColorHex".
  const std::string written = to_compact(to_json(inset));
  EXPECT_EQ(written.find("pipInset"), std::string::npos) << written;

  // A null counts as a missing key, so the pip inset still follows 0.01, while the colour given
  // beside it is kept. The two are inferred independently.
  const EditStyle own = read_ok(R"({"inset":0.01,"pipInset":null,"pipInsetColorHex":"#000000"})");
  EXPECT_EQ(own.pip_inset, 0.01);
  EXPECT_EQ(own.pip_inset_color_hex, "#000000");
}

TEST(EditStyle, OptionalKeysAreWrittenOnlyWhenTheyDiffer) {
  EditStyle s;
  // The pip inset has to differ from this value, not merely from its own default, for its key to
  // be written.
  s.inset = 0.01;
  s.pip_inset = 0.02;
  s.pip_inset_color_hex = "#000000";
  s.pointer_scale = 2;
  s.pointer_hides_when_idle = false;
  s.motion_blur = 0;
  // The object reference below points into this value, so it needs a name that outlives the
  // lookups.
  const Json j = to_json(s);
  const Object& o = *j.as_object();
  EXPECT_EQ(to_compact(*o.find("pipInset")), "0.02");
  EXPECT_EQ(to_compact(*o.find("pipInsetColorHex")), "\"#000000\"");
  EXPECT_EQ(to_compact(*o.find("pointerScale")), "2");
  EXPECT_EQ(to_compact(*o.find("pointerHidesWhenIdle")), "false");
  EXPECT_EQ(to_compact(*o.find("motionBlur")), "0");
  EXPECT_EQ(from_json<EditStyle>(j).value(), s);
}

// Outside the background a wrong type is an error, not a reason to use the default. The message
// starts with the key that failed, except when the root itself isn't an object and there is no key
// to name.
TEST(EditStyle, WrongTypesOutsideTheBackgroundFailAtTheirKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"padding":"0.1"})", "padding: expected a number"},
      {R"({"clickRipples":1})", "clickRipples: expected a bool"},
      {R"({"insetColorHex":7})", "insetColorHex: expected a string"},
      {R"({"automaticallyReservesShadowSpace":"yes"})", "automaticallyReservesShadowSpace: expected a bool"},
      {R"([])", "expected an object"},
  };
  for (const Case& c : cases) {
    auto r = read_style(c.json);
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

// No background value makes the read fail. A bare word is taken as a kind with all its details
// missing, an unknown kind becomes no background, and a detail of the wrong type takes its
// default, so an angle of "90" in quotes reads as 135. Kinds are case-sensitive: "Image" is
// unknown even with a file name. An image without a usable file name becomes no background, since
// there is nothing to fall back on. Values that do read stay as written, such as the lower-case
// "#abcdef" and the angle -45.
TEST(EditStyle, BackgroundsReadTolerantly) {
  struct Case {
    const char* background;
    B expected;
  };
  const Case cases[] = {
      {"5", B{}},
      {"null", B{}},
      {R"("none")", B{}},
      {R"("solid")", B{B::Solid{"#101014"}}},
      {R"("color")", B{B::Solid{"#101014"}}},
      {R"("gradient")", B{B::Gradient{"midnight"}}},
      {R"("image")", B{}},
      {R"({})", B{}},
      {R"({"kind":"Image","fileName":"a.png"})", B{}},
      {R"({"kind":7})", B{}},
      {R"({"kind":"solid","hex":"#abcdef"})", B{B::Solid{"#abcdef"}}},
      {R"({"kind":"solid","hex":12})", B{B::Solid{"#101014"}}},
      {R"({"kind":"gradient"})", B{B::Gradient{"midnight"}}},
      {R"({"kind":"gradient","presetID":"lagoon"})", B{B::Gradient{"lagoon"}}},
      {R"({"kind":"gradientCustom"})", B{B::GradientCustom{"#3A47D5", "#00C9A7", 135}}},
      {R"({"kind":"gradientCustom","startHex":"#000000","endHex":"#FFFFFF","angle":"90"})",
       B{B::GradientCustom{"#000000", "#FFFFFF", 135}}},
      {R"({"kind":"gradientCustom","angle":-45})", B{B::GradientCustom{"#3A47D5", "#00C9A7", -45}}},
      {R"({"kind":"image","fileName":""})", B{}},
      {R"({"kind":"image","fileName":"bg.png"})", B{B::Image{"bg.png", 0}}},
      {R"({"kind":"image","fileName":"bg.png","blur":0.4})", B{B::Image{"bg.png", 0.4}}},
  };
  for (const Case& c : cases) {
    // The fragment is pasted in as raw JSON, which is why the rows for bare words carry their own
    // quotes.
    const std::string json = std::string(R"({"background":)") + c.background + "}";
    EXPECT_EQ(read_ok(json).background, c.expected) << json;
  }
}

// The comparison is of exact text, so the keys in these literals must stay in alphabetical order,
// the order in which they are written. The unknown preset "nonesuch" survives because neither
// reading nor writing consults the catalogue.
TEST(EditStyle, BackgroundsRoundTripAsObjects) {
  for (const char* json : {
           R"({"kind":"none"})",
           R"({"hex":"#123456","kind":"solid"})",
           R"({"kind":"gradient","presetID":"nonesuch"})",
           R"({"angle":45.5,"endHex":"#FFFFFF","kind":"gradientCustom","startHex":"#000000"})",
           R"({"blur":0.25,"fileName":"a\/b.png","kind":"image"})",
       }) {
    const EditStyle s = read_ok(std::string(R"({"background":)") + json + "}");
    EXPECT_EQ(to_string_escaping_slashes(*to_json(s).as_object()->find("background"), false), json);
  }
}

// Finite numbers move to the nearest bound, while NaN and the infinities take a fallback. The
// fallback needn't be the field's default: a NaN pointer scale becomes 1, not 1.5, and an infinite
// motion blur becomes 0, not 0.5.
TEST(EditStyle, SanitizedBringsNumbersIntoRange) {
  struct Case {
    // A pointer to member lets one table cover many fields; the loop applies it to both the input
    // and the expected style.
    double EditStyle::*field;
    double in;
    double out;
  };
  const Case cases[] = {
      {&EditStyle::padding, 1, 0.2},
      {&EditStyle::padding, -0.1, 0},
      {&EditStyle::padding, 0.05, 0.05},
      {&EditStyle::padding, kStyleNaN, 0},
      {&EditStyle::corner_radius, 0.7, 0.5},
      {&EditStyle::inset, kStyleInf, 0},  // infinite takes the fallback, not the bound
      {&EditStyle::inset, 0.03, 0.02},
      {&EditStyle::shadow_strength, 2, 1},
      {&EditStyle::pip_corner_radius, -kStyleInf, 0},
      {&EditStyle::pip_shadow_strength, 0.5, 0.5},
      {&EditStyle::pip_inset, 1, 0.02},
      {&EditStyle::pointer_scale, 0.5, 1},
      {&EditStyle::pointer_scale, 9, 4},
      {&EditStyle::pointer_scale, kStyleNaN, 1},
      {&EditStyle::pointer_scale, 2.5, 2.5},
      {&EditStyle::motion_blur, 1.5, 1},
      {&EditStyle::motion_blur, kStyleInf, 0},
  };
  for (const Case& c : cases) {
    EditStyle s;
    s.*c.field = c.in;
    // Comparing whole styles also proves that repairing one field leaves the others alone. A
    // shadow strength of 2 becomes 1 without switching on shadow reserving, which is inferred only
    // when reading.
    EditStyle expected;
    expected.*c.field = c.out;
    EXPECT_EQ(s.sanitized(), expected) << c.in << " -> " << c.out;
  }
}

// Colours are trimmed, given a # if they lack one and put in upper case; one that can't be read
// becomes the default for its own place, so a bad end colour doesn't disturb the start. Preset ids
// get no trimming, and "coral " ends as midnight. Angles wrap into one turn: -90 becomes 270, 720
// becomes 0 and 405.5 becomes 45.5. An angle that isn't finite becomes 135.
TEST(EditStyle, SanitizedRepairsBackgrounds) {
  struct Case {
    B in;
    B out;
  };
  const Case cases[] = {
      {B{}, B{}},
      {B{B::Solid{" #a0b1c2 "}}, B{B::Solid{"#A0B1C2"}}},
      {B{B::Solid{"red"}}, B{B::Solid{"#101014"}}},
      {B{B::Gradient{"aurora"}}, B{B::Gradient{"aurora"}}},
      {B{B::Gradient{"Midnight"}}, B{B::Gradient{"midnight"}}},
      {B{B::Gradient{"coral "}}, B{B::Gradient{"midnight"}}},
      {B{B::GradientCustom{"3a47d5", "#GG0000", -90}}, B{B::GradientCustom{"#3A47D5", "#00C9A7", 270}}},
      {B{B::GradientCustom{"#000", "#ffffff", 720}}, B{B::GradientCustom{"#3A47D5", "#FFFFFF", 0}}},
      {B{B::GradientCustom{"#000000", "#FFFFFF", 405.5}}, B{B::GradientCustom{"#000000", "#FFFFFF", 45.5}}},
      {B{B::GradientCustom{"#000000", "#FFFFFF", kStyleNaN}}, B{B::GradientCustom{"#000000", "#FFFFFF", 135}}},
      {B{B::GradientCustom{"#000000", "#FFFFFF", -kStyleInf}}, B{B::GradientCustom{"#000000", "#FFFFFF", 135}}},
      {B{B::Image{"a.png", 3}}, B{B::Image{"a.png", 1}}},
      {B{B::Image{"a.png", kStyleNaN}}, B{B::Image{"a.png", 0}}},
  };
  for (const Case& c : cases) {
    EditStyle s;
    s.background = c.in;
    EXPECT_EQ(s.sanitized().background, c.out) << to_compact(to_json(c.in));
  }
}

// Each row gives three inputs and then their three results in the same order. "#12345" is one
// digit short, so it is replaced, whereas " #abcdef" reads after trimming and therefore keeps even
// its leading space.
TEST(EditStyle, SanitizedColours) {
  struct Case {
    const char* inset;
    const char* pip_inset;
    const char* ripple;
    const char* inset_out;
    const char* pip_inset_out;
    const char* ripple_out;
  };
  const Case cases[] = {
      // The inset colours stay exactly as written when they read; the ripple colour is normalised.
      {"ffffff", " #abcdef", "e34611", "ffffff", " #abcdef", "#E34611"},
      {"white", "#12345", "red", "#FFFFFF", "#FFFFFF", "#E34611"},
      {"#FFFFFF", "bad", "#00ff7f", "#FFFFFF", "#FFFFFF", "#00FF7F"},
  };
  for (const Case& c : cases) {
    EditStyle s;
    s.inset_color_hex = c.inset;
    s.pip_inset_color_hex = c.pip_inset;
    s.click_ripple_color_hex = c.ripple;
    const EditStyle out = s.sanitized();
    EXPECT_EQ(out.inset_color_hex, c.inset_out);
    EXPECT_EQ(out.pip_inset_color_hex, c.pip_inset_out);
    EXPECT_EQ(out.click_ripple_color_hex, c.ripple_out);
  }
}

// Each pair of hex digits becomes a fraction of 255: C9 is 201, so 201/255. Surrounding whitespace
// and a missing # are allowed, but there must be exactly six hex digits. "+12345" has the right
// length and guards against a number parser that accepts a sign; "# 000000" shows that whitespace
// inside isn't skipped.
TEST(EditColorHex, Components) {
  using C = EditColorHex::Components;
  struct Case {
    const char* text;
    std::optional<C> expected;
  };
  const Case cases[] = {
      {" #00c9a7 ", C{0, 201 / 255.0, 167 / 255.0}},
      {"FF8000", C{1, 128 / 255.0, 0}},
      {"\n#000000\t", C{0, 0, 0}},
      {"#FFF", std::nullopt},
      {"#GG0000", std::nullopt},
      {"+12345", std::nullopt},
      {"##000000", std::nullopt},
      {"#00000000", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"# 000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EditColorHex::components(c.text), c.expected) << '"' << c.text << '"';
}

TEST(EditGradientCatalog, HoldsTheTwentyFourGradientsInOrder) {
  const auto& presets = EditGradientCatalog::presets();
  // An ASSERT, because the fixed indexes below would run past the end of a shorter list.
  ASSERT_EQ(presets.size(), 24u);
  // Equal addresses mean that both calls return the same list, not a fresh copy.
  EXPECT_EQ(&presets, &EditGradientCatalog::presets());
  EXPECT_EQ(presets.front(), EditGradientPreset::create("midnight", "Midnight", "#1B2735", "#090A0F", false));
  EXPECT_EQ(presets[1], EditGradientPreset::create("dusk", "Dusk", "#41295A", "#2F0743", true));
  EXPECT_EQ(presets[12], EditGradientPreset::create("aurora", "Aurora", "#00C9A7", "#3A47D5", true));
  EXPECT_EQ(presets[21], EditGradientPreset::create("orchid", "Orchid", "#DA22FF", "#9733EE", false));
  EXPECT_EQ(presets.back(), EditGradientPreset::create("sand", "Sand", "#EACDA3", "#D6AE7B", true));
  // Every colour is already in the normalised form that sanitising writes.
  for (const EditGradientPreset& p : presets) {
    EditStyle s;
    // Sanitising a custom gradient rewrites its colours, so the background compares equal only if
    // both were normalised already. The angle 0 is in range and can't cause a difference itself.
    s.background = B{B::GradientCustom{p.start_hex, p.end_hex, 0}};
    EXPECT_EQ(s.sanitized().background, s.background) << p.id;
  }
}

TEST(EditStyle, WriteThenReadKeepsTheStyle) {
  EditStyle s;
  s.background = B{B::GradientCustom{"#000000", "#FFFFFF", 30}};
  s.padding = 0.1;
  s.shadow_strength = 0.4;  // with reserving switched off, which reading would not infer
  s.automatically_reserves_shadow_space = false;
  s.pip_inset = 0.015;
  s.click_ripples = false;
  s.pointer_scale = 3;
  // Goes through the Json value without making text of it, so a failure here points at the style's
  // own reader or writer, not at number formatting or parsing.
  EXPECT_EQ(from_json<EditStyle>(to_json(s)).value(), s);
}

}  // namespace
}  // namespace corvelin::format
