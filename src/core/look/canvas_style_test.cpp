/*
 * Checks the canvas style from four sides: its JSON form, its range checks, the built-in gradients
 * and the typed merge of a patch. The JSON cases run text through a codec and back and compare one
 * string, so defaults, key order and error paths are all pinned at once. The range cases change a
 * default style and compare the text of the first fault. The patch cases run each patch over two
 * styles, once through `plainly_patched` and once through `apply_merge_patch`, and require equal
 * results wherever the typed path answers.
 */
#include "core/look/canvas_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "core/json/merge_patch.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// NaN fails every ordered comparison, so a range check written as "below low or above high" would
// let it pass; the padding and angle cases below require it to be refused.
constexpr double kCanvasNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCanvasInf = std::numeric_limits<double>::infinity();

// The text must be well-formed JSON, since the result of `parse` is unwrapped without looking at
// its error. Only a refusal by the codec of `T` comes back as an "error: ..." text, path included,
// so failures can sit in the same tables as successes.
template <class T>
std::string read_then_write(const char* json) {
  auto r = from_json<T>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

// Spliced into the expected texts once for the camera and once for the screen. Its keys are in
// alphabetical order, which is how the compact text has them.
constexpr const char* kDefaultFraming =
    R"({"cornerRadius":0,"inset":0,"insetColor":{"a":1,"b":1,"g":1,"r":1},"shadow":0})";

TEST(CanvasStyle, ReadAndWrite) {
  // Keys come out sorted, not in the order the struct declares them: "camera" stands ahead of
  // "padding". There is no "visual" key, because an absent framing is left out and not written as
  // null.
  EXPECT_EQ(read_then_write<CanvasStyle>("{}"), std::string(R"({"backdrop":{"none":{}},"camera":)") + kDefaultFraming +
                                                    R"(,"padding":0,"reservesShadowSpace":false,"screen":)" +
                                                    kDefaultFraming + "}");
  EXPECT_EQ(from_json<CanvasStyle>(parse("{}").value()).value(), CanvasStyle{});
  // A null for a defaulted key counts as a missing key, so backdrop and padding fall back to their
  // defaults. One key is enough to make the visual framing present; its other fields are then
  // filled in.
  EXPECT_EQ(read_then_write<CanvasStyle>(R"({"backdrop":null,"padding":null,"visual":{"shadow":0.5}})"),
            std::string(R"({"backdrop":{"none":{}},"camera":)") + kDefaultFraming +
                R"(,"padding":0,"reservesShadowSpace":false,"screen":)" + kDefaultFraming +
                R"(,"visual":{"cornerRadius":0,"inset":0,"insetColor":{"a":1,"b":1,"g":1,"r":1},"shadow":0.5}})");

  const CanvasStyle suggested = CanvasStyle::suggested();
  // The starting style must survive its own codec and pass its own check, or a new look would
  // begin with a fault.
  EXPECT_EQ(from_json<CanvasStyle>(to_json(suggested)).value(), suggested);
  EXPECT_EQ(suggested.problem(), std::nullopt);
  EXPECT_EQ(suggested.screen.inset, 0.001);
  EXPECT_EQ(suggested.camera.cornerRadius, 0.5);
}

TEST(CanvasStyle, Backdrops) {
  // Reading settles the kind and the field types, not whether the values make sense: "ocean" is no
  // preset and an empty image path is no picture, yet both read, and `problem` refuses them later.
  // Unknown keys beside the kind are ignored, as "other" shows, but kind names are case-sensitive,
  // so "Solid" counts as no kind at all. When two kinds are given the message names them
  // alphabetically, whatever their order in the text.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"none":{"ignored":1}})", R"({"none":{}})"},
      {R"({"solid":{}})", R"({"solid":{"color":{"a":1,"b":0,"g":0,"r":0}}})"},
      {R"({"solid":{"color":{"r":1,"g":0.5,"b":0}},"other":3})", R"({"solid":{"color":{"a":1,"b":0,"g":0.5,"r":1}}})"},
      {R"({"gradient":{}})", R"({"gradient":{"preset":"midnight"}})"},
      {R"({"gradient":{"preset":"ocean"}})", R"({"gradient":{"preset":"ocean"}})"},
      {R"({"gradientCustom":{"start":{"r":1,"g":0,"b":0},"end":{"r":0,"g":0,"b":1,"a":0.5}}})",
       R"({"gradientCustom":{"angle":135,"end":{"a":0.5,"b":1,"g":0,"r":0},"start":{"a":1,"b":0,"g":0,"r":1}}})"},
      {R"({"image":{"path":"/pics/bg.png","blur":0.3}})", R"({"image":{"blur":0.3,"path":"/pics/bg.png"}})"},
      {R"({"image":{"path":""}})", R"({"image":{"blur":0,"path":""}})"},
      // Failures.
      {"{}", "error: A backdrop needs one of: none, solid, gradient, gradientCustom, image"},
      {R"({"Solid":{}})", "error: A backdrop needs one of: none, solid, gradient, gradientCustom, image"},
      {R"({"solid":{},"gradient":{}})", "error: A backdrop is one kind, not gradient and solid"},
      {R"({"none":{},"image":{"path":"x"}})", "error: A backdrop is one kind, not image and none"},
      {R"({"none":true})", "error: expected an object"},
      {R"({"none":null})", "error: expected an object"},
      {R"({"gradient":{"preset":3}})", "error: preset: expected a string"},
      {R"({"gradientCustom":{"start":{"r":1,"g":0,"b":0}}})", R"(error: end: no value for key "end")"},
      {R"({"image":{"path":null}})", R"(error: path: null for key "path")"},
      {R"({"image":{"path":"x","blur":"soft"}})", "error: blur: expected a number"},
      {"[]", "error: expected an object"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(read_then_write<CanvasBackdrop>(json), expected) << json;

  // Inside a style the path runs from the backdrop straight to the field.
  EXPECT_EQ(read_then_write<CanvasStyle>(R"({"backdrop":{"gradientCustom":{"start":{"r":1,"g":0,"b":0}}}})"),
            R"(error: backdrop.end: no value for key "end")");
  // The kind's own key does not show in the path: it is backdrop.color.r, without "solid".
  EXPECT_EQ(read_then_write<CanvasStyle>(R"({"backdrop":{"solid":{"color":{"r":"1"}}}})"),
            "error: backdrop.color.r: expected a number");
  // This fault belongs to the backdrop as a whole, so the path stops there and names no field.
  EXPECT_EQ(read_then_write<CanvasStyle>(R"({"backdrop":{"solid":{},"none":{}}})"),
            "error: backdrop: A backdrop is one kind, not none and solid");
  // A colour needs r, g and b, while alpha has a default. With only r given, g is the first one
  // missed.
  EXPECT_EQ(read_then_write<CanvasStyle>(R"({"camera":{"insetColor":{"r":1}}})"),
            R"(error: camera.insetColor.g: no value for key "g")");
  EXPECT_EQ(read_then_write<CanvasStyle>(R"({"reservesShadowSpace":"yes"})"),
            "error: reservesShadowSpace: expected a bool");
  // Null stands for the default only as the value of a key; as the whole style it is refused.
  EXPECT_EQ(read_then_write<CanvasStyle>("null"), "error: expected an object");
}

// Everything but the backdrop stays at its default, which has no fault, so a problem found can
// only come from the gradient.
CanvasStyle with_backdrop(CanvasBackdrop::Gradient g) {
  CanvasStyle s;
  s.backdrop.value = g;
  return s;
}

TEST(CanvasStyle, ProblemNamesTheFirstFault) {
  // Each case starts from a fresh default style, so no change leaks into the next one.
  auto style = [](auto change) {
    CanvasStyle s;
    change(s);
    return s;
  };
  // The unknown-gradient message lists every preset id in preset order, so adding, renaming or
  // moving a preset means changing this text too.
  const std::string all_ids =
      "midnight, dusk, ember, mint, tide, blush, slate, violet, graphite, obsidian, indigo, cobalt, aurora, lagoon, "
      "moss, forest, citrus, sunset, coral, peach, lilac, orchid, porcelain, sand";

  struct Case {
    const char* label;
    CanvasStyle style;
    std::optional<std::string> problem;
  };
  // Cases with two faults pin the order of the checks; the others have one fault or none. The
  // corner radius 0.5000001 is over its limit by 1e-7 and must already be refused.
  const Case cases[] = {
      {"default", CanvasStyle{}, std::nullopt},
      {"limits included", style([](CanvasStyle& s) {
         // Every limit belongs to its range. The camera's -0.0 compares equal to 0 and passes, and
         // its colour channels 7, -1 and 2 pass because colours are not checked.
         s.padding = 0.2;
         s.screen = ItemFraming{0.5, 0.02, RGBA{}, 1};
         s.camera = ItemFraming{-0.0, 0, RGBA{7, -1, 0, 2}, 0};
       }),
       std::nullopt},
      {"padding first", style([](CanvasStyle& s) {
         // The camera's 0.7 is over its limit of 0.5 as well, but padding is checked first and
         // only one fault is named.
         s.padding = 0.25;
         s.camera.cornerRadius = 0.7;
       }),
       "padding must be 0 to 0.2"},
      {"padding NaN", style([](CanvasStyle& s) { s.padding = kCanvasNaN; }), "padding must be 0 to 0.2"},
      {"screen corner", style([](CanvasStyle& s) { s.screen.cornerRadius = 0.5000001; }),
       "screen.cornerRadius must be 0 to 0.5"},
      {"camera inset", style([](CanvasStyle& s) { s.camera.inset = -0.001; }), "camera.inset must be 0 to 0.02"},
      {"camera shadow", style([](CanvasStyle& s) { s.camera.shadow = kCanvasInf; }), "camera.shadow must be 0 to 1"},
      {"visual after camera", style([](CanvasStyle& s) {
         s.visual = ItemFraming{0, 0.03, RGBA{}, 0};
       }),
       "visual.inset must be 0 to 0.02"},
      {"framing before backdrop", style([](CanvasStyle& s) {
         s.visual = ItemFraming{0, 0, RGBA{}, 2};
         // The empty path would be a fault by itself; the framing's must be named before it.
         s.backdrop.value = CanvasBackdrop::Image{"", 0};
       }),
       "visual.shadow must be 0 to 1"},
      {"known gradient, any case", with_backdrop({"Sunset"}), std::nullopt},
      {"unknown gradient", with_backdrop({"ocean"}), "no backdrop gradient \"ocean\"; the presets are " + all_ids},
      {"angle", style([](CanvasStyle& s) {
         s.backdrop.value = CanvasBackdrop::GradientCustom{{}, {}, kCanvasNaN};
       }),
       "the gradient's angle must be a number"},
      {"any finite angle", style([](CanvasStyle& s) {
         s.backdrop.value = CanvasBackdrop::GradientCustom{{}, {}, -720};
       }),
       std::nullopt},
      {"image path", style([](CanvasStyle& s) {
         // The blur of 5 is out of range too; the missing path comes first.
         s.backdrop.value = CanvasBackdrop::Image{"", 5};
       }),
       "the backdrop image needs a path"},
      {"image blur", style([](CanvasStyle& s) {
         s.backdrop.value = CanvasBackdrop::Image{"a.png", 1.5};
       }),
       "the backdrop image's blur must be 0 to 1"},
      {"solid colour unchecked", style([](CanvasStyle& s) {
         s.backdrop.value = CanvasBackdrop::Solid{RGBA{9, 9, 9, 9}};
       }),
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.style.problem(), c.problem) << c.label;
}

TEST(BackdropGradient, Presets) {
  const auto& presets = BackdropGradient::presets();
  // An assertion and not an expectation, because a shorter list would make the index 23 below run
  // past its end.
  ASSERT_EQ(presets.size(), 24u);
  EXPECT_EQ(presets[0].id, "midnight");
  EXPECT_EQ(presets[0].start.hex(), "#1B2735");
  EXPECT_EQ(presets[0].end.hex(), "#090A0F");
  EXPECT_EQ(presets[0].direction, GradientDirection::vertical);
  EXPECT_EQ(presets[23].name, "Sand");
  EXPECT_EQ(presets[23].end.hex(), "#D6AE7B");
  EXPECT_EQ(presets[23].direction, GradientDirection::diagonal);
  // The six-digit colour texts above do not show alpha, so opacity is checked by itself, for every
  // preset.
  for (const BackdropGradient& g : presets) {
    EXPECT_EQ(g.start.a, 1) << g.id;
    EXPECT_EQ(g.end.a, 1) << g.id;
  }

  // Stops the test on null, since the next line dereferences the result.
  ASSERT_NE(BackdropGradient::preset("MIDNIGHT"), nullptr);
  EXPECT_EQ(BackdropGradient::preset("MIDNIGHT")->name, "Midnight");
  EXPECT_EQ(BackdropGradient::preset("Lilac")->start.hex(), "#E0C3FC");
  EXPECT_EQ(BackdropGradient::preset("ocean"), nullptr);
  // Only case is forgiven: a leading space makes it a different id.
  EXPECT_EQ(BackdropGradient::preset(" midnight"), nullptr);
}

// The text must hold an object, as the result of `as_object` is dereferenced unchecked. The object
// is copied into the return value before the temporary that owns it is destroyed.
JSONObject patch(std::string_view json) { return *JSONValue::from_json(parse(json).value()).value().as_object(); }

// Every kind of field set to something other than its default, out-of-range and infinite values
// included: a field the patch does not name must come out of both paths as it went in.
CanvasStyle framed() {
  CanvasStyle s = CanvasStyle::suggested();
  // The byte 0xff cannot occur in valid UTF-8, so this path shows whether a merge leaves unpatched
  // text alone byte for byte.
  s.backdrop.value = CanvasBackdrop::Image{"/pictures/\xff.png", 0.4};
  s.padding = -3;
  s.reservesShadowSpace = true;
  s.screen.insetColor = RGBA{0.25, std::numeric_limits<double>::infinity(), 0.5, 0.75};
  // The patch test tells this style from the bare one by its having a visual framing, so this must
  // stay set.
  s.visual = ItemFraming{0.1, 0.01, RGBA{0.2, 0.3, 0.4, 0.5}, 0.6};
  return s;
}

// The typed path answers a patch exactly when it says it may, and then as the round trip through JSON
// does; any other patch is left to the round trip (which also gives its refusals).
TEST(CanvasStylePatch, TypedMergeGivesWhatTheRoundTripGives) {
  const CanvasStyle bare{};  // no visual framing: a patch of it starts from nothing
  struct Case {
    const char* patch;
    bool typed;         // answered without the round trip, over the bare style
    bool typed_framed;  // and over the framed one
  };
  // A null removes the key and the reader then fills in the default: padding null turns the framed
  // style's -3 into 0, and camera null gives a default framing, while visual null leaves no
  // framing. The two columns differ where a patch gives part of the visual's colour: over the bare
  // style {"r": 0.5} merges into a colour without g and b, over the framed one those channels are
  // already there.
  const Case cases[] = {
      // numbers and the switch: a value, null for the default, out of range
      {"{}", true, true},
      {R"({"padding": 0.1})", true, true},
      {R"({"padding": null})", true, true},
      {R"({"padding": 1e300})", true, true},
      {R"({"reservesShadowSpace": false})", true, true},
      {R"({"reservesShadowSpace": null})", true, true},
      {R"({"padding": 0.05, "reservesShadowSpace": true, "camera": {"shadow": 1}})", true, true},
      // framings, member by member or whole
      {R"({"screen": {"cornerRadius": 0.2, "shadow": null}})", true, true},
      {R"({"screen": {}})", true, true},
      {R"({"camera": null})", true, true},
      {R"({"visual": null})", true, true},
      {R"({"visual": {"inset": 0.01, "shadow": null}})", true, true},
      {R"({"visual": {"cornerRadius": 0.3, "inset": 0, "insetColor": {"r": 1, "g": 0, "b": 0, "a": 1}, "shadow": 0}})",
       true, true},
      // colours: one channel over a colour there, all three over none, alpha back to its default
      {R"({"screen": {"insetColor": {"r": 0.5}}})", true, true},
      {R"({"screen": {"insetColor": {"a": null}}})", true, true},
      {R"({"screen": {"insetColor": {}}})", true, true},
      {R"({"screen": {"insetColor": null}})", true, true},
      {R"({"visual": {"insetColor": {"r": 0.1, "g": 0.2, "b": 0.3}}})", true, true},
      // unknown keys, anywhere
      {R"({"margin": 1})", false, false},
      {R"({"screen": {"glow": 1}})", false, false},
      {R"({"screen": {"insetColor": {"r": 0.1, "x": 1}}})", false, false},
      // the backdrop, whose kinds only its reader tells apart
      {R"({"backdrop": {"none": {}}})", false, false},
      {R"({"backdrop": null})", false, false},
      // values of the wrong kind, which the reader refuses or reads its own way
      {R"({"padding": "0.1"})", false, false},
      {R"({"padding": true})", false, false},
      {R"({"padding": {}})", false, false},
      {R"({"reservesShadowSpace": 1})", false, false},
      {R"({"screen": 3})", false, false},
      {R"({"screen": []})", false, false},
      {R"({"visual": "none"})", false, false},
      {R"({"screen": {"shadow": "x"}})", false, false},
      {R"({"screen": {"insetColor": "#ffffff"}})", false, false},
      {R"({"screen": {"insetColor": {"g": false}}})", false, false},
      // a channel a colour cannot do without: removed, or missing where there was no colour (there is one in
      // the framed style's visual framing)
      {R"({"screen": {"insetColor": {"r": null}}})", false, false},
      {R"({"visual": {"insetColor": {"r": 0.5}}})", false, true},
      {R"({"visual": {"insetColor": {}}})", false, true},
  };
  for (const CanvasStyle& style : {bare, framed()}) {
    for (const Case& c : cases) {
      const JSONObject p = patch(c.patch);
      const std::optional<CanvasStyle> typed = plainly_patched(style, p);
      const Result<CanvasStyle, DecodeError> round = apply_merge_patch(JSONValue(p), style);
      const char* over = style.visual ? " over the framed style" : " over the bare one";
      EXPECT_EQ(typed.has_value(), style.visual ? c.typed_framed : c.typed) << c.patch << over;
      // An unanswered patch ends here without a look at the round trip, which may well accept it,
      // as with a new backdrop, or refuse it.
      if (!typed) continue;
      ASSERT_TRUE(round) << c.patch << over;
      // Compares the whole style, so fields the patch does not name count too. A NaN in `framed`
      // would fail here even when both paths agree, since NaN is unequal to itself.
      EXPECT_EQ(*typed, *round) << c.patch << over;
    }
  }
}

}  // namespace
}  // namespace corvelin
