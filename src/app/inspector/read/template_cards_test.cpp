/*
 * Checks the template cards by comparing their rows, written out as text, with expected lines. A
 * small base template has motion but no fields or style slots, and each test adds what it needs
 * before placing a graphic with chosen props. The first test covers fields and their limit, the
 * second where each style value comes from, and the third the motion, speed and length rows under
 * different kits. Kit tokens are passed in by hand, separately from the project that says whether
 * a kit is followed.
 */
#include "app/inspector/read/template_cards.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using graphic_templates::FieldKind;
using graphic_templates::FieldValue;
using graphic_templates::GraphicTemplate;
using graphic_templates::MotionChoice;
using Field_ = graphic_templates::TemplateField;
using testing::lines;
using testing::titles;
using Lines = std::vector<std::string>;

Field_ plain_field(std::string id, std::string label, FieldKind kind, FieldValue value) {
  Field_ f;
  f.id = std::move(id);
  f.label = std::move(label);
  f.kind = kind;
  f.default_value = std::move(value);
  return f;
}

// An empty min or max leaves that side of the list without a bound.
Field_ list_field(std::string id, std::string label, std::vector<std::string> items, std::optional<std::uint64_t> min,
                  std::optional<std::uint64_t> max) {
  Field_ f = plain_field(std::move(id), std::move(label), FieldKind::list, FieldValue::list(std::move(items)));
  f.min_items = min;
  f.max_items = max;
  return f;
}

// Without fields or slots the cards are just the template's own and "Motion". Four times the
// length is 12, below the slider's floor of 20 s, so the length range normally reads 2.5 to 20.
GraphicTemplate agenda_board() {
  GraphicTemplate t;
  t.name = "Agenda board";
  t.length = 3;
  t.min_length = 2.5;
  t.motion = {MotionChoice::own, MotionChoice::fade, MotionChoice::slide};
  return t;
}

// The template is handed to template_cards directly, so the name stored here does not decide which
// one is used.
Clip placed_graphic(double seconds, std::map<std::string, ParamValue> props = {}) {
  GraphicContent g;
  g.template_name = "hyperframes";
  g.props = std::move(props);
  return test_timeline::clip_of("g", 0, seconds, ClipContent::graphic(std::move(g)));
}

// The kit reference in the metadata is what makes the marks report that the project follows a kit;
// the tokens themselves are not taken from it.
Project kitted() {
  Project p = test_timeline::timeline({});
  p.metadata["nimbrello.kit"] = KitRef{"k", "Kit", 1, ".kit/k/1", {}, "", std::nullopt}.metadata_value();
  return p;
}

TEST(TemplateCards, FieldsAsListsAndTexts) {
  GraphicTemplate t = agenda_board();
  // The lists cover a count exactly at its minimum, no bounds at all, and a maximum that the
  // clip's value goes past. Count is left unset on the clip to show the default.
  t.fields = {
      list_field("bullets", "Bullets", {"a", "b"}, 2, std::nullopt),
      list_field("agenda", "Agenda", {"x"}, std::nullopt, std::nullopt),
      list_field("steps", "Steps", {"one"}, std::nullopt, 3),
      plain_field("count", "Count", FieldKind::number, FieldValue::number(3)),
      plain_field("ratio", "Ratio", FieldKind::number, FieldValue::number(1)),
      plain_field("title", "Title", FieldKind::text, FieldValue::text("Hello")),
  };
  // The clip's own values: four steps where three are the most, a number as text.
  const Clip clip = placed_graphic(4, {{"steps", ParamValue::string("s1\ns2\ns3\ns4")},
                                       {"ratio", ParamValue::string(" 2.5 ")},
                                       {"title", ParamValue::string("Own")}});
  const std::vector<Card> cards = template_cards(clip, t, test_timeline::timeline({}), Tokens{});
  ASSERT_EQ(titles(cards), (Lines{"Agenda board", "Motion"}));  // no style slots, no Style card
  EXPECT_EQ(cards[0].scope, "template");
  const Lines expected = {
      "Bullets · at least 2 items: a|b, Add bullet, add, no remove",
      "Agenda · items: x, Add item, add, remove",
      "Steps · up to 3 items: s1|s2|s3|s4, Add step, no add, remove",
      "Count · a whole number: 3",
      "Ratio · a whole number: 2.5",
      "Title · text: Own",
      "render 3",
      "[Save as Template…]",
  };
  // The steps text splits at its line breaks into four items and is not cut to three, so adding is
  // off and removing is on. " 2.5 " reads as the number 2.5 despite its spaces.
  EXPECT_EQ(lines(cards[0]), expected);
  // Steps is the third field, so its list carries index 2, the same numbering the text rows use.
  EXPECT_EQ(std::get<Row::List>(cards[0].rows[2].value).list, 2);
  EXPECT_EQ(testing::fields(cards[0])[5], "tpl-field-5");
  EXPECT_EQ(testing::fields(cards[0])[7], "SaveTemplate");

  // A template's fields stop at 255, so every field number fits its byte.
  GraphicTemplate many = agenda_board();
  // Fields 255 to 299 must be dropped: 300 do not fit in a byte-sized index.
  for (int i = 0; i < 300; ++i)
    many.fields.push_back(plain_field("f" + std::to_string(i), "F", FieldKind::text, FieldValue::text("")));
  const Card fields = template_cards(clip, many, test_timeline::timeline({}), Tokens{})[0];
  // The two extra rows are the render row and the save action, which still follow the last field
  // shown.
  ASSERT_EQ(fields.rows.size(), 255u + 2);
  EXPECT_EQ(testing::fields(fields)[254], "tpl-field-254");
}

TEST(TemplateCards, StyleSlotsFromTheClipTheKitOrTheTemplate) {
  GraphicTemplate t = agenda_board();
  t.style = {StyleSlot::accent,     StyleSlot::surface, StyleSlot::text,
             StyleSlot::background, StyleSlot::heading, StyleSlot::body};
  Tokens tokens;
  // The kit sets accent and heading, the clip sets surface, background and body, and text is set
  // by neither, so each source of a value is met at least once.
  tokens.values["brand.accent"] = ParamValue::string("#112233");
  tokens.values["type.heading"] = ParamValue::string("Inter");
  const Clip clip = placed_graphic(4, {{"style.surface", ParamValue::color(*RGBA::from_hex("#ABCDEF"))},
                                       {"style.background", ParamValue::string(" dusk ")},
                                       {"style.body", ParamValue::string("Georgia")}});
  const std::vector<Card> cards = template_cards(clip, t, kitted(), tokens);
  ASSERT_EQ(titles(cards), (Lines{"Agenda board", "Style", "Motion"}));
  const Lines expected = {
      "Accent: #112233 (9 swatches)",
      "kit: From kit: Accent #112233",
      "Card: #ABCDEF (9 swatches)",
      "kit: Own colour",
      "Text: #FFFFFF (8 swatches)",
      "kit: From kit: Text (not in the kit: the default)",
      "Background: dusk (8 swatches)",  // not a colour: the text as it is
      "kit: Own colour",
      "Heading font:  or Inter (from the kit)",
      "kit: From kit: Heading Inter",
      "Body font: Georgia or Avenir Next (the template's)",
      "kit: Own font",
  };
  EXPECT_EQ(lines(cards[1]), expected);
  EXPECT_EQ(testing::fields(cards[1])[0], "tpl-style-accent");
  // Value and mark rows alternate, so row 1 is the mark for accent, whose value is in row 0.
  const KitMark& mark = std::get<Row::Kit>(cards[1].rows[1].value).mark;
  EXPECT_TRUE(mark.follows_kit);
  EXPECT_EQ(mark.prop, KitProp::of_template(StyleSlot::accent));
}

TEST(TemplateCards, MotionSpeedAndLength) {
  const GraphicTemplate t = agenda_board();
  Tokens slide_kit;
  slide_kit.values["graphics.motion"] = ParamValue::string("slide");
  // The spaces check that a kit's speed given as text is still read as 1.25.
  slide_kit.values["motion.speed"] = ParamValue::string(" 1.25 ");
  Tokens blank_kit;
  // "spin" is not a move and the blank speed is not a number, so this kit must give the same rows
  // as having no tokens.
  blank_kit.values["graphics.motion"] = ParamValue::string("spin");
  blank_kit.values["motion.speed"] = ParamValue::string("   ");
  const std::string choices = "own|fade|slide ";
  const std::string note =
      "note: Reads at 2.5 s or longer. Own keeps the template's designed moves; the others move the whole graphic.";
  struct Case {
    std::string name;
    Clip clip;
    Tokens tokens;
    Lines lines;
  };
  // In the second case the clip's "spin" is ignored, so "Out" takes the kit's Slide while "In"
  // keeps Fade, and the shared mark still reads as the clip's own. Its 30 s length also pushes the
  // slider's end from 20 to 30. The third case shows a length of 0 s as it is, below the slider's
  // start.
  const std::vector<Case> cases = {
      {"the kit's motion and speed",
       placed_graphic(4),
       slide_kit,
       {"In: " + choices + "slide", "Out: " + choices + "slide", "kit: From kit: Motion Slide",
        "Speed: 1.25× (0.5 to 2 by 0.05)", "kit: From kit: Speed 1.25×", "Length: 4.0 s (2.5 to 20 by 0.1)", note}},
      {"the clip's own",
       placed_graphic(30, {{"motion.in", ParamValue::string("fade")},
                           {"motion.out", ParamValue::string("spin")},
                           {"motion.speed", ParamValue::number(1.5)}}),
       slide_kit,
       {"In: " + choices + "fade", "Out: " + choices + "slide", "kit: Own move", "Speed: 1.50× (0.5 to 2 by 0.05)",
        "kit: Own speed", "Length: 30.0 s (2.5 to 30 by 0.1)", note}},
      {"no kit",
       placed_graphic(0),
       Tokens{},
       {"In: " + choices + "own", "Out: " + choices + "own", "kit: From kit: Motion Own",
        "Speed: 1.00× (0.5 to 2 by 0.05)", "kit: From kit: Speed (not in the kit: the default)",
        "Length: 0.0 s (2.5 to 20 by 0.1)", note}},
      {"kit tokens that name no move and hold no number",
       placed_graphic(4),
       blank_kit,
       {"In: " + choices + "own", "Out: " + choices + "own", "kit: From kit: Motion Own",
        "Speed: 1.00× (0.5 to 2 by 0.05)", "kit: From kit: Speed (not in the kit: the default)",
        "Length: 4.0 s (2.5 to 20 by 0.1)", note}},
  };
  for (const Case& c : cases) {
    const std::vector<Card> cards = template_cards(c.clip, t, kitted(), c.tokens);
    // The motion card is taken from the back because it comes last with or without a style card;
    // here there is none.
    ASSERT_EQ(cards.back().title, "Motion") << c.name;
    EXPECT_EQ(lines(cards.back()), c.lines) << c.name;
  }
  const Card motion = template_cards(placed_graphic(4), t, kitted(), slide_kit).back();
  // The dashes stand for rows that edit no field: the two kit marks and the closing note.
  EXPECT_EQ(testing::fields(motion),
            (Lines{"tpl-motion-in", "tpl-motion-out", "-", "tpl-speed", "-", "tpl-length", "-"}));

  // A template that must run longer than 20 s: the slider still ends at or above its minimum.
  GraphicTemplate slow = agenda_board();
  // The usual end works out at max(12, 4, 20) = 20, which the minimum then raises to 24.5. Both
  // ends meet there, where an end left at 20 would lie below the start.
  slow.min_length = 24.5;
  const Card slow_motion = template_cards(placed_graphic(4), slow, kitted(), {}).back();
  const auto* length = testing::find_row<Row::Slider>(slow_motion, "Length");
  ASSERT_TRUE(length);
  EXPECT_EQ(length->slider.min, 24.5);
  EXPECT_EQ(length->slider.max, 24.5);
}

}  // namespace
}  // namespace corvelin::app::inspector::read
