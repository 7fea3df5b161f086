/*
 * Checks how a card's shape follows from its rows, head, title and panel kind, and when its rows
 * are locked. Small builders make the cards, and a table pairs each with a kind and the shape
 * expected, including the cases where two rules compete. The locking test varies the switch and
 * the panel's own lock separately.
 */
#include "app/editor/inspector_view/card_parts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/sv/sv_look_grade.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using inspector::Card;
using inspector::Kind;
using inspector::Row;

// Leaves the head and switch unset, so such a card can never be a colour section.
Card card_of(std::string title, std::vector<Row> rows) {
  Card card;
  card.title = std::move(title);
  card.rows = std::move(rows);
  return card;
}

// Gives the head and the switch the same `on`. With `with_switch` false only the head carries it,
// which lets the test show that the head alone does not lock.
Card section(bool with_switch, bool on) {
  Card card = card_of("Light", {Row::fact("Exposure", "0")});
  card.head = inspector::colour::SectionHead{"Exposure 0", false, on, false, format::SVGradeSection::light};
  if (with_switch) card.switch_ = inspector::CardSwitch{"", true, on};
  return card;
}

TEST(InspectorCards, ShapeByRowsHeadAndPanel) {
  const Row render0{Row::Render{0}}, render1{Row::Render{1}}, render2{Row::Render{2}}, render3{Row::Render{3}},
      render9{Row::Render{9}};
  const struct {
    Card card;
    Kind kind;
    CardShape shape;
  } cases[] = {
      // A lone special row decides, whatever the title says.
      {card_of("Project", {render0}), Kind::Project, CardShape::info},
      {card_of("", {render1}), Kind::Caption, CardShape::caption_words},
      {card_of("", {render2}), Kind::Graphic, CardShape::renderer},
      {card_of("", {render3}), Kind::Graphic, CardShape::graphic_render},
      {card_of("", {render9}), Kind::Graphic, CardShape::graphic_render},
      {card_of("Voice", {render0}), Kind::Mix, CardShape::info},
      // Beside another row it is an ordinary row.
      {card_of("Render", {render3, Row::fact("a", "b")}), Kind::Graphic, CardShape::ordinary},
      {section(true, true), Kind::Colour, CardShape::colour_section},
      {card_of("Voice", {Row::fact("a", "b")}), Kind::Camera, CardShape::ordinary},
      {card_of("Voice", {Row::fact("a", "b")}), Kind::Mix, CardShape::voice},
      {card_of("voice", {Row::fact("a", "b")}), Kind::Mix, CardShape::mix},
      {card_of("", {}), Kind::Mix, CardShape::mix},
      {card_of("", {}), Kind::Camera, CardShape::ordinary},
  };
  // The title is printed on failure; several cases have an empty one, so the two shapes must tell
  // those apart.
  for (const auto& c : cases) EXPECT_EQ(card_shape(c.card, c.kind), c.shape) << c.card.title;
}

TEST(InspectorCards, ASwitchedOffSectionLocksItsRows) {
  EXPECT_FALSE(rows_locked(section(true, true), false));
  EXPECT_TRUE(rows_locked(section(true, false), false));
  // Without a switch, off is not a state of its own.
  EXPECT_FALSE(rows_locked(section(false, false), false));
  // The panel's lock is enough by itself, even for a card with neither head nor switch.
  EXPECT_TRUE(rows_locked(card_of("Crop", {}), true));
  EXPECT_FALSE(rows_locked(card_of("Crop", {}), false));
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
