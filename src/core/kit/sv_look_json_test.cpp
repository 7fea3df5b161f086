/*
 * Checks how the sv_look functions read an earlier document's look settings into the present look
 * types and write them back. The helper sv() turns JSON text into a JSONValue, which a reader
 * turns into a style, backdrop, frame, arrangement, choice or region to compare with one built by
 * hand. Written results are compared as compact text or read back again. The readers report no
 * errors here: a part they can't use becomes its default or stays absent, and the tests fix which
 * of the two applies.
 */
#include "core/kit/sv_look_json.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/kit/look_json.h"
#include "core/look/layout_presets.h"

namespace corvelin {
namespace {

// Stands in a colour channel below, where the writer has to turn it into a valid hex pair.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The earlier document's value from JSON text.
JSONValue sv(std::string_view text) { return JSONValue::from_json(parse(text).value()).value(); }
// A written earlier object as compact text.
std::string text(const JSONValue& v) { return to_compact(v.to_json()); }
// An own value in its own JSON form, to compare whole records at once.
template <class T>
std::string own(const T& v) {
  // Two records count as equal here when their written forms match, and a failed comparison prints
  // readable JSON.
  return to_compact(to_json(v));
}

// Inputs that an earlier file might hold where an object belongs.
const char* const kNotObjects[] = {"{}", "null", "5", "\"solid\"", "[1,2]", "true"};

// Looks up members by exact name and treats a null member like a missing one, so callers need only
// one check. The typed lookups also give nothing when the member has another type: "s" isn't a
// number and "a" isn't a string.
TEST(SVLook, LookFieldFindsOnlyPresentMembers) {
  const JSONValue v = sv(R"({"a":1,"n":null,"s":"x"})");
  ASSERT_NE(look_json::look_field(v, "a"), nullptr);
  EXPECT_EQ(look_json::look_field(v, "n"), nullptr);
  EXPECT_EQ(look_json::look_field(v, "b"), nullptr);
  EXPECT_EQ(look_json::look_field(v, "A"), nullptr);
  EXPECT_EQ(look_json::look_field(sv("[1]"), "a"), nullptr);
  EXPECT_EQ(look_json::look_number(v, "s"), std::nullopt);
  EXPECT_EQ(look_json::look_string(v, "a"), nullptr);
}

// Covers both a value that isn't a usable object and an object whose members all have the wrong
// type.
TEST(SVLook, StyleReadsDefaultsFromAnythingUnreadable) {
  CanvasStyle plain;  // no backdrop, everything 0, white insets, no shadow space
  for (const char* in : kNotObjects) EXPECT_EQ(sv_look::canvas_style(sv(in)), plain) << in;
  // Types aren't converted: the string "3" isn't taken as a number, true isn't a shadow strength
  // and 1 isn't a true flag. Each such member falls back on its own, so the result equals the
  // plain style.
  EXPECT_EQ(sv_look::canvas_style(sv(R"({"padding":"3","inset":null,"shadowStrength":true,"cornerRadius":[1],)"
                                     R"("insetColorHex":5,"automaticallyReservesShadowSpace":1,"background":7})")),
            plain);
}

TEST(SVLook, StyleRead) {
  {
    // Without the flag, a screen shadow above 0 turns the shadow space on; the plain style, with
    // shadow 0, has it off. The camera's shadow stays 0 because it isn't taken from the screen's,
    // unlike the inset and its colour.
    const CanvasStyle s = sv_look::canvas_style(sv(R"({"shadowStrength":0.3})"));
    EXPECT_TRUE(s.reservesShadowSpace);
    EXPECT_EQ(s.screen.shadow, 0.3);
    EXPECT_EQ(s.camera.shadow, 0);
  }
  // A flag that is present wins over the value derived from the shadow.
  EXPECT_FALSE(sv_look::canvas_style(sv(R"({"shadowStrength":0.3,"automaticallyReservesShadowSpace":false})"))
                   .reservesShadowSpace);
  {
    // The camera's inset and colour follow the screen's unless set.
    const CanvasStyle s = sv_look::canvas_style(sv(R"({"inset":4,"insetColorHex":"#ff0000"})"));
    EXPECT_EQ(s.camera.inset, 4);
    EXPECT_EQ(s.screen.insetColor, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(s.camera.insetColor, (RGBA{1, 0, 0, 1}));
  }
  {
    // A colour word isn't hex, so the screen keeps white. The camera's own eight digits carry
    // alpha in the last pair: 80 is 128, giving 128/255, about 0.502.
    const CanvasStyle s =
        sv_look::canvas_style(sv(R"({"inset":4,"insetColorHex":"red","pipInsetColorHex":"00FF0080"})"));
    EXPECT_EQ(s.screen.insetColor, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(s.camera.insetColor.g, 1);
    EXPECT_NEAR(s.camera.insetColor.a, 128.0 / 255, 1e-12);
  }
  {
    // Mixes out-of-range numbers with a camera inset of its own, 0.01, which has to win over the
    // screen's 0.02.
    const CanvasStyle s = sv_look::canvas_style(sv(
        R"({"padding":99,"cornerRadius":-2,"pipCornerRadius":0.5,"pipInset":0.01,"pipShadowStrength":2,"inset":0.02,)"
        R"("pipInsetColorHex":"nope","insetColorHex":"00FF00"})"));
    EXPECT_EQ(s.padding, 99);  // numbers pass unchanged
    EXPECT_EQ(s.screen.cornerRadius, -2);
    EXPECT_EQ(s.camera.cornerRadius, 0.5);
    EXPECT_EQ(s.camera.inset, 0.01);
    EXPECT_EQ(s.camera.shadow, 2);
    // An unreadable camera colour counts as unset, so it takes the screen's 00FF00 and not white.
    EXPECT_EQ(s.camera.insetColor, (RGBA{0, 1, 0, 1}));
    // None of the members read above gives the style a visual part.
    EXPECT_FALSE(s.visual);
  }
}

// Covers the forms a background can take: absent, a bare word, or an object whose "kind" selects
// the rest.
TEST(SVLook, Backdrops) {
  // The written form of having no backdrop, which is also the result for an unknown kind.
  const std::string none = R"({"none":{}})";
  struct Case {
    const char* in;  // the "background" member; nullptr for none
    std::string backdrop;
  };
  // A bare word gets that kind's defaults, and words match by exact case, so "Solid" gives none. A
  // solid with a missing or unreadable hex becomes 101014. A gradient without a usable presetID
  // becomes midnight, yet an unknown name such as "Whatever" is kept. A custom gradient defaults
  // to 3A47D5, 00C9A7 and 135, and an angle of -45 passes unchanged. An image needs a non-empty
  // file name, otherwise there is no backdrop; its blur defaults to 0.
  const Case cases[] = {
      {nullptr, none},
      {R"("solid")", own(CanvasBackdrop{CanvasBackdrop::Solid{*RGBA::from_hex("101014")}})},
      {R"("color")", own(CanvasBackdrop{CanvasBackdrop::Solid{*RGBA::from_hex("101014")}})},
      {R"("gradient")", R"({"gradient":{"preset":"midnight"}})"},
      {R"("Solid")", none},
      {"[]", none},
      {"3", none},
      {"false", none},
      {"{}", none},
      {R"({"kind":null,"hex":"FF0000"})", none},
      {R"({"kind":7})", none},
      {R"({"kind":"none"})", none},
      {R"({"kind":"Solid","hex":"FF0000"})", none},
      {R"({"kind":"solid","hex":"FF0000","presetID":"ocean"})",
       own(CanvasBackdrop{CanvasBackdrop::Solid{{1, 0, 0, 1}}})},
      {R"({"kind":"solid","hex":"crimson"})", own(CanvasBackdrop{CanvasBackdrop::Solid{*RGBA::from_hex("101014")}})},
      {R"({"kind":"solid"})", own(CanvasBackdrop{CanvasBackdrop::Solid{*RGBA::from_hex("101014")}})},
      {R"({"kind":"gradient"})", R"({"gradient":{"preset":"midnight"}})"},
      {R"({"kind":"gradient","presetID":3})", R"({"gradient":{"preset":"midnight"}})"},
      {R"({"kind":"gradient","presetID":"Whatever"})", R"({"gradient":{"preset":"Whatever"}})"},
      {R"({"kind":"gradientCustom"})",
       own(CanvasBackdrop{CanvasBackdrop::GradientCustom{*RGBA::from_hex("3A47D5"), *RGBA::from_hex("00C9A7"), 135}})},
      {R"({"kind":"gradientCustom","startHex":"000000","endHex":"#FFFFFF","angle":-45})",
       own(CanvasBackdrop{CanvasBackdrop::GradientCustom{{0, 0, 0, 1}, {1, 1, 1, 1}, -45}})},
      {R"({"kind":"image"})", none},
      {R"({"kind":"image","fileName":""})", none},
      {R"({"kind":"image","fileName":5})", none},
      {R"({"kind":"image","fileName":"bg.png"})", own(CanvasBackdrop{CanvasBackdrop::Image{"bg.png", 0}})},
      {R"({"kind":"image","fileName":"bg.png","blur":0.4})", own(CanvasBackdrop{CanvasBackdrop::Image{"bg.png", 0.4}})},
  };
  for (const Case& c : cases) {
    // Held in a local so that the pointer handed to backdrop() stays valid during the call.
    const JSONValue member = c.in ? sv(c.in) : JSONValue();
    const CanvasBackdrop read = sv_look::backdrop(c.in ? &member : nullptr);
    EXPECT_EQ(own(read), c.backdrop) << (c.in ? c.in : "nothing");
  }
  // Through the style, a null background is no background.
  EXPECT_EQ(sv_look::canvas_style(sv(R"({"background":null})")).backdrop, CanvasBackdrop{});
  // The leading # is optional, as the "FF0000" cases in the table show.
  EXPECT_EQ(sv_look::backdrop_hex(sv(R"({"hex":"#00ff00"})"), "hex"), (RGBA{0, 1, 0, 1}));
  // Five digits are no colour, and neither is a bare string where an object with the member is
  // expected. Both give no value, which leaves the choice of a default to the caller.
  EXPECT_EQ(sv_look::backdrop_hex(sv(R"({"hex":"#00ff0"})"), "hex"), std::nullopt);
  EXPECT_EQ(sv_look::backdrop_hex(sv(R"("00ff00")"), "hex"), std::nullopt);
}

TEST(SVLook, ColoursAreWrittenAsSixDigits) {
  struct Case {
    RGBA colour;
    const char* hex;
  };
  const Case cases[] = {
      {{1, 0.5, 0, 0.2}, "#FF8000"},
      {{1.2, -0.1, kNaN, 1}, "#FF0000"},
      {{0.1, 0.2, 0.3, 0}, "#1A334D"},
  };
  for (const Case& c : cases) {
    // The same colour goes through the backdrop and the camera inset, so both writers have to
    // agree on the digits.
    CanvasStyle s;
    s.backdrop.value = CanvasBackdrop::Solid{c.colour};
    s.camera.insetColor = c.colour;
    const JSONValue w = sv_look::style_json(s);
    // The doubled braces are fmt's escape for literal ones. Members come out in alphabetical
    // order, so "hex" stands before "kind".
    EXPECT_EQ(text(*look_json::look_field(w, "background")), fmt::format(R"({{"hex":"{}","kind":"solid"}})", c.hex));
    EXPECT_EQ(*look_json::look_string(w, "pipInsetColorHex"), c.hex);
  }
}

// Writing over an existing object replaces the members the style owns and keeps others, such as
// "future".
TEST(SVLook, StyleWriteKeepsUnmodelledMembers) {
  const JSONValue existing =
      sv(R"({"future":{"a":1},"padding":9,"background":{"kind":"image","fileName":"x.png","extra":1}})");
  CanvasStyle s;
  s.padding = 3;
  s.backdrop.value = CanvasBackdrop::Gradient{"ocean"};
  s.screen = ItemFraming{0.1, 0.01, {1, 1, 1, 1}, 0.5};
  // The old padding 9 gives way to 3. The background is replaced whole and not merged, so the
  // image's "fileName" and "extra" don't linger beside the new gradient.
  EXPECT_EQ(
      text(sv_look::style_json(s, &existing)),
      R"({"automaticallyReservesShadowSpace":false,"background":{"kind":"gradient","presetID":"ocean"},)"
      R"("cornerRadius":0.1,"future":{"a":1},"inset":0.01,"insetColorHex":"#FFFFFF","padding":3,)"
      R"("pipCornerRadius":0,"pipInset":0,"pipInsetColorHex":"#FFFFFF","pipShadowStrength":0,"shadowStrength":0.5})");
  // Without an object to keep, exactly the eleven members.
  const JSONValue not_object = sv("[1]");
  // An array has no members to carry over, so the result is the same set as when no existing value
  // is passed.
  EXPECT_EQ(sv_look::style_json(s, &not_object).as_object()->size(), 11u);
  EXPECT_EQ(sv_look::style_json(CanvasStyle{}).as_object()->size(), 11u);
  // The absence of a backdrop is written out as a kind of its own instead of leaving the member
  // out.
  EXPECT_EQ(text(*look_json::look_field(sv_look::style_json(CanvasStyle{}), "background")), R"({"kind":"none"})");
}

TEST(SVLook, FramesBubblesAndScreens) {
  // The expected result for anything unreadable; comparing whole frames catches a wrong default in
  // any compared member.
  const LayoutFrame default_frame;
  for (const char* in : kNotObjects) {
    EXPECT_EQ(sv_look::frame(sv(in)), default_frame) << in;
    EXPECT_EQ(sv_look::bubble(sv(in)), LayoutBubble::defaults()) << in;
    EXPECT_EQ(sv_look::screen(sv(in)), ScreenPlacement{}) << in;
  }
  // EXPECT_EQ compares doubles exactly, and this default is one step above the double nearest
  // 0.85. Writing 0.85 here would fail.
  EXPECT_EQ(sv_look::bubble(sv("{}")).center.y, 0.8500000000000001);

  // Unknown shape words, wrongly cased mode words and a one-number centre each fall back
  // separately, which here leaves the default frame.
  const LayoutFrame odd = sv_look::frame(sv(R"({"shape":"hexagon","contentMode":"FILL","freeCenter":[0.5]})"));
  EXPECT_EQ(odd, default_frame);
  // A free centre has to be an array of exactly two numbers. One bad entry, a third number or an
  // x/y object leaves it unset, with no partial point.
  EXPECT_EQ(sv_look::frame(sv(R"({"freeCenter":[0.5,"x"]})")).freeCenter, std::nullopt);
  EXPECT_EQ(sv_look::frame(sv(R"({"freeCenter":[0.5,0.2,0.1]})")).freeCenter, std::nullopt);
  EXPECT_EQ(sv_look::frame(sv(R"({"freeCenter":{"x":0.5,"y":0.2}})")).freeCenter, std::nullopt);

  // Sets each member away from its default so that none can be lost unnoticed. The relative height
  // of 7 shows that sizes aren't limited on reading or writing.
  const LayoutFrame f =
      sv_look::frame(sv(R"({"anchor":"bottomRight","relativeWidth":0.3,"relativeHeight":7,)"
                        R"("margin":0.02,"shape":"circle","contentMode":"fill","freeCenter":[0.2,0.8],)"
                        R"("aspectRatio":1.5})"));
  EXPECT_EQ(text(sv_look::frame_json(f)),
            R"({"anchor":"bottomRight","aspectRatio":1.5,"contentMode":"fill","freeCenter":[0.2,0.8],"margin":0.02,)"
            R"("relativeHeight":7,"relativeWidth":0.3,"shape":"circle"})");
  // Reading back what was written has to give the same frame.
  EXPECT_EQ(sv_look::frame(sv_look::frame_json(f)), f);
  // The free centre and aspect ratio are optional and left out when unset, while the other members
  // are written even at their defaults.
  EXPECT_EQ(
      text(sv_look::frame_json(default_frame)),
      R"({"anchor":"center","contentMode":"fit","margin":0,"relativeHeight":1,"relativeWidth":1,"shape":"rounded"})");

  // Each member differs from the default bubble, because a dropped one would otherwise read back
  // as its default and still pass.
  LayoutBubble b;
  b.visible = false;
  b.shape = LayoutShape::pill;
  b.center = Point{0.1, 0.2};
  b.relativeHeight = 0.5;
  b.mirrored = true;
  // The centre is flattened into centerX and centerY, unlike a frame's two-number array, and the
  // two flags are named isVisible and isMirrored.
  EXPECT_EQ(text(sv_look::camera_json(b)),
            R"({"centerX":0.1,"centerY":0.2,"isMirrored":true,"isVisible":false,"relativeHeight":0.5,"shape":"pill"})");
  EXPECT_EQ(sv_look::bubble(sv_look::camera_json(b)), b);
  EXPECT_EQ(sv_look::bubble(sv_look::camera_json(LayoutBubble::defaults())), LayoutBubble::defaults());

  // A screen placement uses the same flattened centre as the bubble, with a scale beside it.
  const ScreenPlacement p{Point{0.4, 0.6}, 1.25};
  EXPECT_EQ(text(sv_look::screen_json(p)), R"({"centerX":0.4,"centerY":0.6,"scale":1.25})");
  EXPECT_EQ(sv_look::screen(sv_look::screen_json(p)), p);
}

// One unreadable part of an arrangement must not spoil its neighbours.
TEST(SVLook, ArrangementsReadEachPartAlone) {
  for (const char* in : kNotObjects) EXPECT_EQ(sv_look::arrangement(sv(in)), LayoutArrangement{}) << in;

  // Source words are case-sensitive: "Screen" leaves no base, and "Camera" drops the whole
  // overlay, since an overlay without a source means nothing. The baseFrame 5 is present but
  // unreadable, so it becomes a default frame and not an absent one.
  const LayoutArrangement a = sv_look::arrangement(sv(
      R"({"base":"Screen","baseFrame":5,"overlay":{"source":"Camera"},"split":{"left":"screen","right":"camera"}})"));
  EXPECT_EQ(a.base, std::nullopt);
  EXPECT_EQ(a.baseFrame, LayoutFrame{});
  EXPECT_EQ(a.overlay, std::nullopt);
  ASSERT_TRUE(a.split);
  EXPECT_EQ(*a.split, LayoutSplit{});  // horizontal, 0.62, 0.02, no frames

  // A null frame is absent, in contrast to the unreadable 5 above. The overlay needs only its
  // source, so its bubble takes the defaults, while a split with one side missing is dropped.
  const LayoutArrangement b = sv_look::arrangement(
      sv(R"({"base":"visual","baseFrame":null,"overlay":{"source":"camera","frame":null},"split":{"left":"screen"}})"));
  EXPECT_EQ(b.base, LayoutSource::visual);
  EXPECT_EQ(b.baseFrame, std::nullopt);
  ASSERT_TRUE(b.overlay);
  EXPECT_EQ(b.overlay->bubble, LayoutBubble::defaults());
  EXPECT_EQ(b.overlay->frame, std::nullopt);
  EXPECT_EQ(b.split, std::nullopt);

  // A split reads with bad numbers defaulted, but both sources must be words.
  const LayoutArrangement c = sv_look::arrangement(sv(
      R"({"split":{"left":"camera","right":"visual","ratio":"half","gap":null,"axis":"vertical","firstFrame":{}}})"));
  ASSERT_TRUE(c.split);
  EXPECT_EQ(c.split->ratio, 0.62);
  EXPECT_EQ(c.split->gap, 0.02);
  EXPECT_EQ(c.split->axis, LayoutSplitAxis::vertical);
  // An empty object still counts as a frame that is present, with default values.
  EXPECT_EQ(c.split->firstFrame, LayoutFrame{});
  // A source that isn't a word drops the split, although the other side is fine.
  EXPECT_EQ(sv_look::arrangement(sv(R"({"split":{"left":"camera","right":2}})")).split, std::nullopt);
}

// Writes an arrangement with all its parts set and expects the reader to rebuild it exactly.
TEST(SVLook, ArrangementsRoundTrip) {
  LayoutArrangement a;
  a.base = LayoutSource::screen;
  a.baseFrame =
      LayoutFrame{LayoutAnchor::topLeft, Point{0.3, 0.3}, 0.5, 0.6, 0.01, 1.7778, LayoutShape::rect, LayoutFit::fill};
  a.overlay = LayoutOverlay{LayoutSource::camera, LayoutBubble{false, LayoutShape::circle, {0.2, 0.3}, 0.3, true},
                            LayoutFrame{}};
  // One split frame is absent and the other is a default one. The written form has to keep these
  // apart, so the absent one is left out and the default one is written.
  a.split = LayoutSplit{LayoutSource::visual,      LayoutSource::camera, 0.3,          0.04,
                        LayoutSplitAxis::vertical, std::nullopt,         LayoutFrame{}};
  EXPECT_EQ(sv_look::arrangement(sv_look::arrangement_json(a)), a);
  EXPECT_EQ(text(sv_look::arrangement_json(LayoutArrangement{})), "{}");
  // Out-of-range numbers are written as they are.
  LayoutArrangement wide;
  // Starts from the default split, whose unset frames don't appear in the text, and changes only
  // the ratio to 5.
  wide.split = LayoutSplit{};
  wide.split->ratio = 5;
  EXPECT_EQ(text(sv_look::arrangement_json(wide)),
            R"({"split":{"axis":"horizontal","gap":0.02,"left":"screen","ratio":5,"right":"camera"}})");
}

// Covers a choice's reading, and its writing as a preset id together with the arrangement that id
// stands for.
TEST(SVLook, Choices) {
  // A null arrangement is absent, whereas the unreadable 6 becomes an empty arrangement. The two
  // differ on writing, where an own arrangement takes the place of the preset's.
  EXPECT_EQ(sv_look::choice(sv(R"({"presetID":"split-r","arrangement":null})")), (LayoutChoice{"split-r", {}, {}}));
  EXPECT_EQ(sv_look::choice(sv(R"({"presetID":4,"arrangement":6})")), (LayoutChoice{{}, LayoutArrangement{}, {}}));
  for (const char* in : kNotObjects) EXPECT_EQ(sv_look::choice(sv(in)), LayoutChoice{}) << in;

  LayoutBubble bubble;
  bubble.mirrored = true;
  bubble.center = Point{0.2, 0.3};
  // A built-in preset found ignoring case, its arrangement fitted to the bubble; the id keeps its capitals.
  const LayoutPresetEntry* split_r = LayoutPresetCatalog::entry("split-r");
  // The entry is dereferenced further down, so the test has to stop here if the catalog lacks it.
  ASSERT_NE(split_r, nullptr);
  const auto written = sv_look::selection_json(LayoutChoice{"Split-R", {}, {}}, bubble);
  ASSERT_TRUE(written);
  EXPECT_EQ(*look_json::look_string(*written, "presetID"), "Split-R");
  EXPECT_EQ(sv_look::arrangement(*look_json::look_field(*written, "arrangement")), split_r->fitted_arrangement(bubble));

  // An unknown id is kept and written with an empty arrangement instead of being refused.
  EXPECT_EQ(text(*sv_look::selection_json(LayoutChoice{"no-such", {}, {}}, bubble)),
            R"({"arrangement":{},"presetID":"no-such"})");
  // An own arrangement is written as it is, not clamped.
  LayoutArrangement own_arrangement;
  own_arrangement.split = LayoutSplit{};
  own_arrangement.split->gap = 3;
  // The choice's own arrangement wins over the built-in one of the same id, and its gap of 3
  // survives.
  const auto mine = sv_look::selection_json(LayoutChoice{"split-r", own_arrangement, {}}, bubble);
  EXPECT_EQ(sv_look::arrangement(*look_json::look_field(*mine, "arrangement")), own_arrangement);

  // Without a preset id nothing is written, whether the choice holds an own arrangement or just a
  // kind.
  EXPECT_EQ(sv_look::selection_json(LayoutChoice{{}, own_arrangement, {}}, bubble), std::nullopt);
  EXPECT_EQ(sv_look::selection_json(LayoutChoice{{}, {}, LayoutKind::swap}, bubble), std::nullopt);
}

TEST(SVLook, OverlayPresetsTakeTheBubble) {
  // Every built-in preset with an overlay is written with the bubble's place and size.
  LayoutBubble bubble;
  bubble.center = Point{0.25, 0.3};
  bubble.relativeHeight = 0.3;
  bubble.mirrored = true;
  for (const LayoutPresetEntry& e : LayoutPresetCatalog::built_in()) {
    // Presets without an overlay have no bubble to take over.
    if (!e.arrangement.overlay) continue;
    const auto written = sv_look::selection_json(LayoutChoice{e.id, {}, {}}, bubble);
    const LayoutArrangement a = sv_look::arrangement(*look_json::look_field(*written, "arrangement"));
    ASSERT_TRUE(a.overlay) << e.id;
    EXPECT_TRUE(a.overlay->bubble.visible) << e.id;
    // Mirroring belongs to the camera picture. The bubble asks for it throughout, but an overlay
    // showing another source has to stay unmirrored.
    EXPECT_EQ(a.overlay->bubble.mirrored, a.overlay->source == LayoutSource::camera) << e.id;
    EXPECT_EQ(a.overlay->bubble.relativeHeight, 0.3) << e.id;
  }
}

// Reads regions from partial or odd input, then checks the written form and one full round trip.
TEST(SVLook, Regions) {
  struct Case {
    const char* in;
    LayoutRegion region;
  };
  // The default transition length, 0.4 s of 705,600,000 flicks. It applies when the duration is
  // missing or no number, as with "1". Numbers are limited to 0..2 s, so -1 gives 0 while 5 and
  // 1e300 give 2 s.
  const Time point4{282'240'000};
  // A missing or unknown kind becomes scene. The kind "custom" beside a preset id or an own
  // arrangement leaves the kind unset, since that part already says what to show; alone it stays
  // custom. Styles other than an exact "cut" give ease in these cases. Durations are rounded to a
  // coarser step than one flick: 0.123456 s would be 87,110,553.6 flicks but reads as 87,112,200.
  const Case cases[] = {
      {"{}", LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, point4}}},
      {"[]", LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, point4}}},
      {R"({"kind":"custom","presetID":"split-r"})",
       LayoutRegion{"split-r", {}, {}, {LayoutTransitionStyle::ease, point4}}},
      {R"({"kind":"custom"})", LayoutRegion{{}, {}, LayoutKind::custom, {LayoutTransitionStyle::ease, point4}}},
      {R"({"kind":"custom","custom":{}})",
       LayoutRegion{{}, LayoutArrangement{}, {}, {LayoutTransitionStyle::ease, point4}}},
      {R"({"kind":"screenfull"})", LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, point4}}},
      {R"({"kind":"sideBySide","presetID":"stack","transitionStyle":"cut","transitionDuration":5})",
       LayoutRegion{"stack", {}, LayoutKind::sideBySide, {LayoutTransitionStyle::cut, Time{2 * Time::per_second}}}},
      {R"({"transitionStyle":"dissolve","transitionDuration":-1})",
       LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, Time{0}}}},
      {R"({"transitionStyle":"CUT","transitionDuration":0.123456})",
       LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, Time{87'112'200}}}},
      {R"({"transitionDuration":1e300,"presetID":null,"custom":null})",
       LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, Time{2 * Time::per_second}}}},
      {R"({"transitionDuration":"1"})", LayoutRegion{{}, {}, LayoutKind::scene, {LayoutTransitionStyle::ease, point4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(own(sv_look::region(sv(c.in))), own(c.region)) << c.in;

  // An unset kind is written as "custom" and a dissolve as "ease", so this region wouldn't read
  // back unchanged. The id, segment index, start and end are passed beside the region because it
  // doesn't hold them itself.
  LayoutRegion r{{}, {}, {}, {LayoutTransitionStyle::dissolve, Time::from_seconds(0.5)}};
  EXPECT_EQ(text(sv_look::region_json(r, "r1", 3, 1.5, 4)),
            R"({"end":4,"id":"r1","kind":"custom","segmentIndex":3,"start":1.5,"transitionDuration":0.5,)"
            R"("transitionStyle":"ease"})");
  LayoutArrangement a;
  a.base = LayoutSource::camera;
  // Uses a cut and a duration already on the rounding step, 87,112,200 flicks or about 0.123458 s,
  // so that the region survives the round trip.
  r = LayoutRegion{"split-r", a, LayoutKind::swap, {LayoutTransitionStyle::cut, Time{87'112'200}}};
  const JSONValue w = sv_look::region_json(r, "r2", -1, 0, 2);
  EXPECT_EQ(text(w),
            R"({"custom":{"base":"camera"},"end":2,"id":"r2","kind":"swap","presetID":"split-r",)"
            R"("segmentIndex":-1,"start":0,"transitionDuration":0.12345833333333334,"transitionStyle":"cut"})");
  // The reader passes over the id, segment index and times that the writer added.
  EXPECT_EQ(sv_look::region(w), r);
}

// The earlier document puts the orientation before the ratio, so these words can't be derived from
// the enum names alone.
TEST(SVLook, AspectWords) {
  EXPECT_EQ(sv_look::aspect_json(CanvasAspect::original), "original");
  EXPECT_EQ(sv_look::aspect_json(CanvasAspect::ratio16x9), "landscape16x9");
  EXPECT_EQ(sv_look::aspect_json(CanvasAspect::ratio9x16), "portrait9x16");
  EXPECT_EQ(sv_look::aspect_json(CanvasAspect::ratio1x1), "square1x1");
  EXPECT_EQ(sv_look::aspect_json(CanvasAspect::ratio4x5), "portrait4x5");
}

// Writes and rereads a full style once for each kind of backdrop.
TEST(SVLook, StyleRoundTrip) {
  CanvasStyle s;
  s.padding = 0.05;
  s.reservesShadowSpace = true;
  // The colours come from six hex digits because the writer keeps only 8 bits a channel and no
  // alpha. A channel such as 0.3 would come back as 77/255 and fail the exact comparison.
  s.screen = ItemFraming{0.1, 0.005, *RGBA::from_hex("336699"), 0.4};
  s.camera = ItemFraming{0.5, 0.01, *RGBA::from_hex("FF8000"), 0.7};
  const CanvasBackdrop backdrops[] = {
      CanvasBackdrop{},
      CanvasBackdrop{CanvasBackdrop::Solid{*RGBA::from_hex("ABCDEF")}},
      CanvasBackdrop{CanvasBackdrop::Gradient{"sand"}},
      CanvasBackdrop{CanvasBackdrop::GradientCustom{{1, 0, 0, 1}, {0, 0, 1, 1}, 90}},
      CanvasBackdrop{CanvasBackdrop::Image{"/pictures/bg.jpg", 0.25}},
  };
  for (const CanvasBackdrop& b : backdrops) {
    s.backdrop = b;
    EXPECT_EQ(sv_look::canvas_style(sv_look::style_json(s)), s) << own(b);
  }
}

}  // namespace
}  // namespace corvelin
