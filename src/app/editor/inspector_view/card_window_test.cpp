/*
 * Checks which cards of a scrolled column are built and which give way to a spacer of their known
 * height, and how a scroll offset and a window height become the view that choice rests on.
 */
#include "app/editor/inspector_view/card_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvelin::app::editor::inspector_view {
namespace {

using Heights = std::vector<std::optional<float>>;

TEST(CardWindow, CardsAwayFromTheViewStandAsSpacersOfTheirHeights) {
  const CardGuess a{100.0f, true};
  struct Case {
    const char* what;
    std::vector<CardGuess> cards;
    ColumnView view;
    // One entry per card: nullopt where the card is built, else the height its spacer keeps.
    Heights spacers;
  };
  // Cards of 100 from y 10: [10,110) [110,210) [210,310) [310,410) [410,510); built within 20 of the view.
  const std::vector<Case> cases = {
      {"the top in view", {a, a, a, a, a}, {0, 150}, {std::nullopt, std::nullopt, 100.0f, 100.0f, 100.0f}},
      {"the middle", {a, a, a, a, a}, {240, 300}, {100.0f, 100.0f, std::nullopt, std::nullopt, 100.0f}},
      {"an edge within the margin", {a, a, a, a, a}, {331, 395}, {100.0f, 100.0f, 100.0f, std::nullopt, std::nullopt}},
      {"just past the margin", {a, a, a, a, a}, {331, 389}, {100.0f, 100.0f, 100.0f, std::nullopt, 100.0f}},
      {"one height unknown builds all",
       {a, a, CardGuess{std::nullopt, true}, a, a},
       {0, 50},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"a card that may not skip is built far away",
       {a, a, a, a, CardGuess{100.0f, false}},
       {0, 50},
       {std::nullopt, 100.0f, 100.0f, 100.0f, std::nullopt}},
      {"no cards", {}, {0, 50}, {}},
  };
  // The two margin cases differ by 6: a view ending at 395 reaches 415 with the margin, past the
  // last card's top at 410, so that card is built; one ending at 389 reaches 409 and leaves it a
  // spacer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(spacer_heights(c.cards, 10, c.view, 20), c.spacers);
  }
}

TEST(CardWindow, TheViewRunsAWindowDownFromTheScroll) {
  ui::ScrollHandle scroll;
  // Scrolling down is a negative offset, so -300 gives a top of 300 and a bottom of 300 + 860 =
  // 1160.
  scroll.set_offset({0, -300});
  const ColumnView view = column_view(scroll, 860);
  EXPECT_EQ(view.top, 300);
  EXPECT_EQ(view.bottom, 1160);
  EXPECT_EQ(column_view(ui::ScrollHandle(), -1).bottom, 0) << "a window with no height shows nothing";
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
