// The lines of a kit update and the words of the settings they name.
#include "api/kits/kit_update_lines.h"

#include <gtest/gtest.h>

#include "api/kits/kit_description.h"

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::kits {
namespace {

// Feeds note each outcome with both settings of new_in where it matters, then compares whole
// lists, so order within a list is checked too.
TEST(KitUpdateLines, OneLinePerOutcome) {
  Collect collect;
  // Set before the notes, since the "v4" in the lines is formatted at the time of each call.
  collect.target_version = 4;
  collect.note(KitPart::padding, PartOutcome::changed, true, "12.0", "40.0");
  collect.note(KitPart::backdrop, PartOutcome::changed, false, "solid #000000", "solid #FFFFFF");
  // With new_in false the kit's "split-r" must stay out of the line, because the kit's own value
  // did not move.
  collect.note(KitPart::defaultLayout, PartOutcome::kept, false, "the scene's", "split-r");
  collect.note(KitPart::padding, PartOutcome::kept, true, "12.0", "16.0");
  // Here new_in is true but there is no kit value, so the bracket is left out.
  collect.note(KitPart::aspect, PartOutcome::kept, true, "9:16", std::nullopt);
  collect.note(KitPart::cameraBubble, PartOutcome::dropped, false, "at 0.25, 0.75, height 0.3", std::nullopt);
  // The none outcome must add nothing, even with new_in set and two different values.
  collect.note(KitPart::captions, PartOutcome::none, true, "a", "b");
  EXPECT_EQ(collect.changes, (std::vector<KitUpdateLine>{
                                 {"padding", "padding: 40.0 (new in v4)"},
                                 {"backdrop", "backdrop: solid #000000 \u2192 solid #FFFFFF"},
                             }));
  EXPECT_EQ(collect.kept, (std::vector<KitUpdateLine>{
                              {"defaultLayout", "default layout: the scene's"},
                              {"padding", "padding: 12.0 (v4 has 16.0)"},
                              {"aspect", "aspect: 9:16"},
                          }));
  EXPECT_EQ(collect.dropped,
            (std::vector<KitUpdateLine>{
                {"cameraBubble",
                 "camera bubble: v4, doesn't set it any more; the project keeps at 0.25, 0.75, height 0.3"}}));
  EXPECT_EQ(to_compact(to_json(collect.changes[0])), R"j({"part":"padding","text":"padding: 40.0 (new in v4)"})j");
  // A line survives writing and reading unchanged.
  EXPECT_EQ(from_json<KitUpdateLine>(to_json(collect.kept[0])).value(), collect.kept[0]);
}

// Moves from a map without type.body to one with a new accent and speed, which gives five
// differences from three edits.
TEST(KitUpdateLines, TokenChangesIncludeDerivedShades) {
  const auto tokens = default_tokens().values;
  EXPECT_TRUE(token_changes(tokens, tokens).empty());
  auto recoloured = tokens;
  recoloured["brand.accent"] = ParamValue::string("#2255DD");
  recoloured["motion.speed"] = ParamValue::number(1.5);
  auto fewer = tokens;
  fewer.erase("type.body");
  const auto changed = token_changes(fewer, recoloured);
  // The accent, its two derived shades, the speed and the added type.body, in name order.
  ASSERT_EQ(changed.size(), 5u);
  EXPECT_TRUE(changed[0].starts_with("{brand.accent} #E34611 \u2192 #2255DD")) << changed[0];
  EXPECT_TRUE(changed[1].starts_with("{brand.accentBright} ")) << changed[1];
  EXPECT_TRUE(changed[2].starts_with("{brand.accentDeep} ")) << changed[2];
  EXPECT_TRUE(changed[3].starts_with("{motion.speed} ")) << changed[3];
  EXPECT_EQ(changed[4], "{type.body} " + describe_value(tokens.at("type.body")) + " (new)");
  // Erasing type.body is the only difference here, so its line is also the last.
  EXPECT_EQ(token_changes(tokens, fewer).back(), "{type.body} gone (graphics use their own default)");
}

// Pins the exact wording, including what absent and empty settings read as.
TEST(KitUpdateLines, SettingsInWords) {
  LayoutBubble hidden;
  hidden.center = {0.5, 0.5};
  hidden.relativeHeight = 0.3;
  hidden.visible = false;
  EXPECT_EQ(describe_bubble(hidden), "at 0.5, 0.5, height 0.3, hidden");
  EXPECT_EQ(describe_screen(ScreenPlacement{}), "at 0.5, 0.5, scale 1.0");
  EXPECT_EQ(describe_aspect(std::nullopt), "as recorded");
  EXPECT_EQ(describe_aspect(CanvasAspect::ratio4x5), "4:5");
  EXPECT_EQ(describe_framing(std::nullopt), "none");
  // Only the screen gets a corner radius, so swapping the pair's two halves would show.
  ItemFraming screen;
  screen.cornerRadius = 0.1;
  EXPECT_EQ(describe_framing(std::pair{screen, ItemFraming{}}),
            "screen corners 0.1, shadow 0.0; camera corners 0.0, shadow 0.0");
  EXPECT_EQ(describe_layout(std::nullopt), "the scene's");
  EXPECT_EQ(describe_layout(LayoutChoice{"split-r", std::nullopt, std::nullopt}), "split-r");
  // An empty choice is still a choice and must not read as "the scene's".
  EXPECT_EQ(describe_layout(LayoutChoice{}), "an arrangement");
  EXPECT_EQ(describe_presets(std::nullopt), "none");
  EXPECT_EQ(describe_presets(std::vector<Json>{}), "none");
  // A preset without a name adds no text, so a list holding just that one reads as empty, not as
  // "none".
  EXPECT_EQ(describe_presets(std::vector<Json>{*parse(R"({"id":"x"})")}), "");
  EXPECT_EQ(describe_presets(std::vector<Json>{*parse(R"({"name":"Web"})"), *parse(R"({"name":"Reel"})")}),
            "Web, Reel");
  // The whole number 1 is written as "1.0", like the other numbers.
  EXPECT_EQ(describe_caption_style(KitCaptionStyle{"caption", 1, 0.88}), "caption, size 1.0, position 0.88");
}

}  // namespace
}  // namespace corvelin::kits
