/*
 * Checks the wording of kit lines and steps for the kit properties and template slots, and what a
 * scoped card holds. The first test runs one table through KitMark::words in its three states and
 * through KitProp::step; the second looks at the built card's fields directly.
 */
#include "app/inspector/panel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/graphic_templates/template_file.h"

namespace corvelin::app::inspector {
namespace {

using graphic_templates::StyleSlot;

TEST(KitMark, WordsAndStepOfEveryPropertyInEveryState) {
  struct Case {
    KitProp prop;
    std::string own;
    std::string kit_word;
    std::string step;
  };
  // Template properties need a row for each slot, since the slot changes the word and, for heading
  // and body, turns colour into font.
  const std::vector<Case> cases = {
      {KitProp::CardAccent, "Own colour", "Accent", "Use Kit Colour"},
      {KitProp::CardBackground, "Own colour", "Background", "Use Kit Colour"},
      {KitProp::CardFont, "Own font", "Heading", "Use Kit Font"},
      {KitProp::TextColour, "Own colour", "Text", "Use Kit Colour"},
      {KitProp::TextBox, "Own colour", "Accent", "Use Kit Colour"},
      {KitProp::TextFont, "Own font", "Heading", "Use Kit Font"},
      {KitProp::of_template(StyleSlot::accent), "Own colour", "Accent", "Use Kit Colour"},
      {KitProp::of_template(StyleSlot::surface), "Own colour", "Surface", "Use Kit Colour"},
      {KitProp::of_template(StyleSlot::text), "Own colour", "Text", "Use Kit Colour"},
      {KitProp::of_template(StyleSlot::background), "Own colour", "Background", "Use Kit Colour"},
      {KitProp::of_template(StyleSlot::heading), "Own font", "Heading", "Use Kit Font"},
      {KitProp::of_template(StyleSlot::body), "Own font", "Body", "Use Kit Font"},
      {KitProp::TemplateSpeed, "Own speed", "Speed", "Use Kit Speed"},
      {KitProp::TemplateMotion, "Own move", "Motion", "Use Kit Motion"},
      {KitProp::GlowColour, "Own colour", "Accent", "Use Kit Colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kit_word + " " + c.own);
    EXPECT_EQ(c.prop.step(), c.step);
    // State 0 gives the own wording although a kit value is present, so the value must not leak
    // into the text.
    EXPECT_EQ((KitMark{"#E34611", true, 0, c.prop}.words()), c.own);
    EXPECT_EQ((KitMark{"#E34611", true, 2, c.prop}.words()), "Some follow the kit");
    EXPECT_EQ((KitMark{"1.5", true, 1, c.prop}.words()), "From kit: " + c.kit_word + " 1.5");
    // Without a kit value the line still names the property and says that the default applies.
    EXPECT_EQ((KitMark{std::nullopt, true, 1, c.prop}.words()),
              "From kit: " + c.kit_word + " (not in the kit: the default)");
  }
}

TEST(Card, ScopedCardHasItsScopeAndNoSwitch) {
  // No rows is a valid card; the scope and title are kept.
  const Card empty = Card::scoped("Fades", "fades", {});
  EXPECT_EQ(empty.title, "Fades");
  EXPECT_EQ(empty.scope, "fades");
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_FALSE(empty.switch_);

  const Card card = Card::scoped("", "info", {Row::fact("Length", "0:04.00")});
  // Stops the test here on a wrong count, because the next line indexes the first row.
  ASSERT_EQ(card.rows.size(), 1u);
  EXPECT_EQ(card.rows[0], (Row{Row::Fact{"Length", "0:04.00"}}));
}

}  // namespace
}  // namespace corvelin::app::inspector
