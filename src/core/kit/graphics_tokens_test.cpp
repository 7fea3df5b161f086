/*
 * Exercises the graphics token functions from the outside: checking typed values, finding tokens
 * by name, putting a style into words, and reading and writing a project's overrides. Expected
 * texts are spelled out literally, so a change in wording, rounding or key order shows up here.
 * The check table runs through one helper that flattens a result into a string; the other tests
 * call the functions directly on Tokens or metadata built by hand.
 */
#include "core/kit/graphics_tokens.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/number_text.h"

namespace corvelin {
namespace {

// "number 12", "text glass" or the message.
std::string checked(std::string_view name, const ParamValue& value) {
  // The prefix keeps the kinds apart: a size returned as the text "12" would give "text 12" and
  // fail a row expecting "number 12".
  auto r = check_graphics(name, value);
  if (!r) return r.error();
  if (const double* n = r->as_number()) return "number " + plain_number_text(*n);
  if (const std::string* s = r->as_string()) return "text " + *s;
  // No row expects this word, so a result that is neither number nor text fails its row.
  return "other";
}

TEST(GraphicsTokens, CheckTable) {
  const std::string radius = "graphics.radius takes a number of pixels from 0 to 64 (on a 1080-pixel canvas).";
  const std::string surface = "graphics.surface is one of solid, glass, bold.";
  struct Case {
    const char* name;
    ParamValue value;
    std::string expected;
  };
  // Halves come from rounding twice the size: 12.3 gives 24.6, then 25, then 12.5, and the tie at
  // 12.25 goes up to 12.5. -0.1 would round to 0 yet is refused, so the range applies to the
  // unrounded number.
  const Case cases[] = {
      {"graphics.radius", ParamValue::string(" 12px "), "number 12"},
      {"graphics.radius", ParamValue::string("12.3"), "number 12.5"},
      {"graphics.radius", ParamValue::number(12.2), "number 12"},
      {"graphics.radius", ParamValue::number(12.25), "number 12.5"},
      {"graphics.radius", ParamValue::number(0), "number 0"},
      {"graphics.radius", ParamValue::number(64), "number 64"},
      {"graphics.radius", ParamValue::number(65), radius},
      {"graphics.radius", ParamValue::number(-0.1), radius},
      {"graphics.radius", ParamValue::number(std::nan("")), radius},
      {"graphics.radius", ParamValue::boolean(true), radius},
      {"graphics.radius", ParamValue::string("twelve"), radius},
      {"graphics.radius", ParamValue::string("px"), radius},
      {"graphics.strokeWidth", ParamValue::string("8pxpx"), "number 8"},
      {"graphics.strokeWidth", ParamValue::string("9"),
       "graphics.strokeWidth takes a number of pixels from 0 to 8 (on a 1080-pixel canvas)."},
      {"graphics.glassBlur", ParamValue::string("24 px"), "number 24"},
      {"graphics.surface", ParamValue::string("GLASS"), "text glass"},
      {"graphics.surface", ParamValue::string(" Bold "), "text bold"},
      {"graphics.surface", ParamValue::string("frosted"), surface},
      {"graphics.surface", ParamValue::number(1), surface},
      {"graphics.strokeColor", ParamValue::string("Text"), "text text"},
      {"graphics.shadow", ParamValue::string("LIFTED"), "text lifted"},
      {"graphics.lowerThird", ParamValue::string("slab"),
       "graphics.lowerThird is one of bar, card, underline, minimal."},
      {"graphics.motion", ParamValue::string("wipe"), "text wipe"},
      {"graphics.corner", ParamValue::number(4),
       "There's no graphics token graphics.corner. The kit's graphics style is graphics.surface, graphics.radius, "
       "graphics.strokeWidth, graphics.strokeColor, graphics.shadow, graphics.lowerThird, graphics.motion, "
       "graphics.glassBlur."},
  };
  // EXPECT lets the remaining rows run after a failure, and the streamed name and value tell which
  // row it was.
  for (const Case& c : cases)
    EXPECT_EQ(checked(c.name, c.value), c.expected) << c.name << " " << Tokens::shown(c.value);
}

TEST(GraphicsTokens, NamesAndDefinitions) {
  EXPECT_FALSE(is_graphics_name("graphics"));
  EXPECT_FALSE(is_graphics_name("graphicsX.y"));
  // The dot alone is enough for the prefix test, although no token has this name.
  EXPECT_TRUE(is_graphics_name("graphics."));
  EXPECT_TRUE(is_graphics_name("graphics.radius"));

  // ASSERT ends the test here on null, before the next line dereferences the pointer.
  ASSERT_NE(graphics_token("graphics.motion"), nullptr);
  EXPECT_EQ(graphics_token("graphics.motion")->label, "Text motion");
  // Token names match by exact case, unlike the choice words in the table above.
  EXPECT_EQ(graphics_token("Graphics.motion"), nullptr);
  EXPECT_EQ(graphics_token("graphics.radius")->defaults, std::nullopt);
  EXPECT_EQ(pixels_text(24), "24");
  EXPECT_EQ(pixels_text(12.5), "12.5");
}

TEST(GraphicsTokens, ShownWordsAndDescription) {
  // Eight tokens give six entries: stroke width and colour share one, and the blur is left out
  // while the surface is solid.
  EXPECT_EQ(describe_graphics(Tokens{}),
            "surface solid, corners as designed, stroke 0 accent, shadow soft, lower third bar, motion own");
  Tokens t;
  t.values["graphics.surface"] = ParamValue::string("glass");
  // The first 24 characters reach just into "corners", enough to see the default blur of 24 appear
  // once the surface is glass.
  EXPECT_EQ(describe_graphics(t).substr(0, 24), "surface glass blur 24, c");
  t.values["graphics.glassBlur"] = ParamValue::number(12.5);
  t.values["graphics.radius"] = ParamValue::number(16);
  // Set directly, without the check, so the description also has to cope with a colour where a
  // choice word belongs.
  t.values["graphics.strokeColor"] = ParamValue::color(RGBA{1, 1, 1, 1});
  t.values["graphics.shadow"] = ParamValue::string("Lifted");  // shown as stored
  EXPECT_EQ(describe_graphics(t),
            "surface glass blur 12.5, corners 16, stroke 0 #FFFFFF, shadow Lifted, lower third bar, motion own");
  // An unknown name has neither a stored value nor a default, which leaves the last fallback.
  EXPECT_EQ(graphics_shown(t, "graphics.unknown"), "as designed");

  EXPECT_EQ(graphics_words("graphics.radius", "12"), "12 px");
  // Text that is no number gets no "px".
  EXPECT_EQ(graphics_words("graphics.radius", "as designed"), "As designed");
  EXPECT_EQ(graphics_words("graphics.shadow", "soft"), "Soft");
  EXPECT_EQ(graphics_words("graphics.shadow", "Soft"), "Soft");
  EXPECT_EQ(graphics_words("graphics.lowerThird", "underline"), "Underline");
  EXPECT_EQ(graphics_words("brand.accent", "#E34611"), "#E34611");
}

TEST(GraphicsTokens, OverridesReadWriteAndStateKey) {
  // One entry for each outcome: "LIFTED" is kept in lower case, 99 is above the limit of 64 and
  // dropped, and brand.accent is no graphics token and dropped.
  ProjectMetadata m{
      {"nimbrello.kitGraphics", R"({"graphics.shadow":"LIFTED","graphics.radius":99,"brand.accent":"#000000"})"}};
  Tokens expected;
  expected.values["graphics.shadow"] = ParamValue::string("lifted");
  EXPECT_EQ(graphics_overrides(m), expected);

  // In turn: cut-off JSON, an array, a null value inside a proper object, and a bare string.
  for (const char* damaged : {"{", "[]", R"({"graphics.shadow":null})", "\"soft\""}) {
    m["nimbrello.kitGraphics"] = damaged;
    EXPECT_EQ(graphics_overrides(m), Tokens{}) << damaged;
  }
  EXPECT_EQ(graphics_overrides(ProjectMetadata{}), Tokens{});

  EXPECT_EQ(graphics_overrides_value(Tokens{}), std::nullopt);
  expected.values["graphics.radius"] = ParamValue::number(12);
  const std::optional<std::string> stored = graphics_overrides_value(expected);
  // The radius comes first although it was added second, and 12 is written without decimals.
  EXPECT_EQ(stored, R"({"graphics.radius":12,"graphics.shadow":"lifted"})");
  EXPECT_EQ(graphics_overrides(ProjectMetadata{{"nimbrello.kitGraphics", *stored}}), expected);

  // "G" and "K" are not JSON, so the key has to be built from the stored texts without parsing
  // them.
  ProjectMetadata state{{"nimbrello.kitGraphics", "G"}};
  EXPECT_EQ(kit_state_key(state), std::nullopt);  // overrides without a kit link
  state["nimbrello.kit"] = "K";
  EXPECT_EQ(kit_state_key(state), "K\nG");
  state.erase("nimbrello.kitGraphics");
  // Without overrides the separating newline goes too.
  EXPECT_EQ(kit_state_key(state), "K");
}

}  // namespace
}  // namespace corvelin
