/*
 * Checks the look read back from an edit document, the pointer derived from its style, the
 * top-level merge and the JSON decoding. The first test runs the import and then the read-back on
 * the same document and expects no difference. The pointer test is a table of styles, with and
 * without an existing pointer, compared as whole PointerStyle values so that an unexpected field
 * fails too.
 */
#include "format/sv/sv_look_readback.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/model/project.h"
#include "format/sv/sv_look_import.h"

namespace corvelin::format {
namespace {

TEST(SVLookReadback, AnUntouchedTwinReadsBackItsOwnLook) {
  EditDocument document;
  document.aspect = EditAspect::square1x1;
  document.screen.scale = 0.7;
  document.style.motion_blur = 0.3;
  document.default_layout = EditLayoutSelection{EditLayoutPresetID::stack, {}};
  Project project = Project::create("Twin");
  // look() runs this same import inside, so applying it a second time must change nothing.
  sv_look_import::apply_look(project.look, document, std::nullopt);

  const ProjectLook read = sv_twin_reading::look(document, project);
  EXPECT_EQ(read, *project.look);  // the document's style sets no pointer
  EXPECT_EQ(project.look->pointer, std::nullopt);
}

TEST(SVLookReadback, PointerFromTheEditorsStyle) {
  PointerStyle existing;
  existing.smoothing = false;
  existing.scale = 3;  // replaced by the style's
  existing.ripples = ClickRipples{.enabled = true, .style = RippleStyle::ring, .color = RGBA{0, 0, 1, 1}};
  struct Case {
    const char* what;
    EditStyle style;
    std::optional<PointerStyle> existing;
    std::optional<PointerStyle> expected;
  };
  EditStyle off;
  off.click_ripples = false;
  off.pointer_hides_when_idle = false;
  EditStyle green;
  green.click_ripple_color_hex = "#00FF00";
  green.pointer_scale = 2;
  EditStyle lower;
  // With spaces around it and no hash sign the text still parses to the standard colour, so it
  // sets nothing.
  lower.click_ripple_color_hex = " e34611 ";
  EditStyle unreadable;
  unreadable.click_ripple_color_hex = "#00FF0";
  PointerStyle ripples_off;
  ripples_off.hidesWhenIdle = false;
  ripples_off.ripples = ClickRipples{.enabled = false, .style = std::nullopt, .color = std::nullopt};
  PointerStyle custom;
  custom.scale = 2;
  // enabled stays unset, since a custom colour alone does not switch ripples on or off.
  custom.ripples = ClickRipples{.enabled = std::nullopt, .style = std::nullopt, .color = RGBA{0, 1, 0, 1}};
  // The scale of 3, the enabled flag and the blue colour of `existing` are gone; smoothing and the
  // ripple style remain.
  PointerStyle kept;
  kept.smoothing = false;
  kept.ripples = ClickRipples{.enabled = std::nullopt, .style = RippleStyle::ring, .color = std::nullopt};
  const Case cases[] = {
      {"the editor's defaults", EditStyle{}, std::nullopt, std::nullopt},
      {"the default colour in lower case", lower, std::nullopt, std::nullopt},
      {"an unreadable colour", unreadable, std::nullopt, std::nullopt},
      {"ripples off", off, std::nullopt, ripples_off},
      {"a custom colour", green, std::nullopt, custom},
      {"what the existing style keeps", EditStyle{}, existing, kept},
  };
  for (const Case& c : cases) EXPECT_EQ(sv_twin_reading::pointer(c.style, c.existing), c.expected) << c.what;
}

TEST(SVLookReadback, MergedAtTheTopLevel) {
  const auto value = [](std::string_view text) { return JSONValue::from_json(*parse(text)).value(); };
  const JSONValue under = value(R"({"b":{"y":2},"c":3})");
  // Key b is replaced whole, so its y is lost, while c comes through from below.
  EXPECT_EQ(sv_twin_reading::merged(value(R"({"a":1,"b":{"x":1}})"), &under), value(R"({"a":1,"b":{"x":1},"c":3})"));
  EXPECT_EQ(sv_twin_reading::merged(JSONValue("text"), &under), JSONValue("text"));
  EXPECT_EQ(sv_twin_reading::merged(value(R"({"a":1})"), nullptr), value(R"({"a":1})"));
  // A list is not an object, so the upper value comes back unmerged.
  const JSONValue list = value("[1]");
  EXPECT_EQ(sv_twin_reading::merged(value(R"({"a":1})"), &list), value(R"({"a":1})"));

  EXPECT_TRUE(sv_twin_reading::decode<EditScene>(value(R"({"screen":{"scale":0.5}})")));
  EXPECT_FALSE(sv_twin_reading::decode<EditScene>(value(R"({"screen":3})")));
}

}  // namespace
}  // namespace corvelin::format
