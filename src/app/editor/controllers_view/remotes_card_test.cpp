// The Remotes card's drawing buttons: "Draw on" moves the drawing display along the connected screens and saves
// it, and "Stop drawing" reaches the host even when nothing is drawing.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/controllers/annotation.h"
#include "app/editor/controllers_view/controllers_view.h"
#include "app/editor/testing/controllers_editor.h"
#include "app/library/settings.h"

namespace corvelin::app::editor::remotes_card_tests {
namespace {

using controllers::DrawScreen;
using Cx = ui::Context<Editor>;

class RemotesCard : public editor::testing::ControllersEditor {};

TEST_F(RemotesCard, DrawOnMovesToTheNextScreenAndSavesIt) {
  const std::vector<DrawScreen> three = {{1, "Left"}, {2, "Middle"}, {3, "Right"}};
  struct Case {
    std::vector<DrawScreen> screens;
    std::optional<std::uint32_t> saved;
    std::optional<std::uint32_t> after;
  };
  const std::vector<Case> cases = {
      {three, 3, 1},  // from the third back to the first
      {three, 1, 2},
      {three, std::nullopt, 2},  // the main screen (the first) counts as the target
      {{{7, "Only"}}, 7, 7},     // one screen: the choice stays
      {{}, 2, 2},                // no screens: nothing changes
  };
  for (const Case& c : cases) {
    h.act([&](Editor& e, Cx& cx) {
      e.controllers.read_screens = [s = c.screens] { return s; };
      e.controllers.main_screen = [] { return std::optional<std::uint32_t>(1); };
      e.settings.annotationDisplayID = c.saved;
      controllers_view::draw_on(e, cx);
    });
    EXPECT_EQ(h.with([](Editor& e) { return e.settings.annotationDisplayID; }), c.after) << c.screens.size();
    if (!c.screens.empty()) {
      EXPECT_EQ(Settings::load(h.support(), *h.surroundings().secrets).annotationDisplayID, c.after);
      EXPECT_EQ(h.with([](Editor& e) { return e.controllers.host->overlay.preferred_screen; }), c.after);
    }
  }
}

TEST_F(RemotesCard, StopDrawingReachesTheHostWithNothingDrawing) {
  h.act([](Editor& e, Cx& cx) {
    e.controllers.read_screens = [] { return std::vector<DrawScreen>{{1, "Left"}}; };
    e.controllers.main_screen = [] { return std::optional<std::uint32_t>(1); };
    controllers_view::stop_drawing(e, cx);
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.host->operator_stops; }), 1u);
}

}  // namespace
}  // namespace corvelin::app::editor::remotes_card_tests
