// The column drawn in a real window over panels that no reader makes but nothing rules out: no cards or
// sixty, a current tab the tab list lacks, values that are not numbers, an empty or upside-down range,
// very long labels and duplicate choices. Each draws without a crash, and its controls do what the rows
// promise: a locked switch changes nothing, a press after the project closed only redraws.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/inspector/field_input.h"
#include "app/inspector/panel.h"
#include "app/shell/testing/qt_application.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using inspector::Card;
using inspector::Choice;
using inspector::Field;
using inspector::Panel;
using inspector::Row;
using inspector::Tab;
using testing::OpenedEditor;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Row slider(double value, double min, double max) {
  inspector::Slider s;
  s.value = value;
  s.defaults = 0;
  s.label = "Opacity";
  s.field = Field::Opacity;
  s.min = min;
  s.max = max;
  s.step = 0.01;
  return Row{Row::Slider{s}};
}

Panel hostile() {
  Panel p;
  p.kind = inspector::Kind::Camera;
  p.tabs = {Tab::Video, Tab::Audio};
  p.tab = Tab::Grade;  // not among the tabs
  const std::string long_label(500, 'x');
  Card odd;
  odd.title = long_label;
  odd.scope = long_label;
  odd.rows = {slider(kNaN, 0, 1),
              slider(kInf, 0, 1),
              slider(0.5, 1, 0),
              slider(0.5, 1, 1),
              Row{Row::Segmented{{Choice::create("a", long_label), Choice::create("a", "again")},
                                 std::nullopt,
                                 std::string("a"),
                                 Field::BubbleShape,
                                 false}},
              Row{Row::Chips{{Choice::create("x", "X"), Choice::create("x", "X")}, std::nullopt, Field::Blend}},
              Row{Row::Stepper{std::nullopt, long_label, Field::CardNumber, 9, 2}},
              Row{Row::Text{long_label, std::string("a\nb\nc"), Field::TextBody, true}},
              Row{Row::Toggle{"Mirror", Field::BubbleMirror, false, 2}},
              Row{Row::Render{7}}};
  p.cards.push_back(odd);
  for (int i = 0; i < 60; ++i) p.cards.push_back(Card{"Card", {Row::fact("a", "b")}, {}, {}, {}});
  return p;
}

// Puts the panel in the cache under the key the reader just used, so the column draws it.
void show(OpenedEditor& opened, Panel panel) {
  opened.h().with([&](Editor& e) {
    OpenProject& open = *e.state.open_project();
    (void)e.inspector_read();
    ASSERT_TRUE(open.inspector.cache);
    open.inspector.cache->second = std::make_shared<const Panel>(std::move(panel));
  });
}

void draw(OpenedEditor& opened, ui::Window& window) {
  for (int i = 0; i < 2; ++i) {
    (void)window.draw_now();
    opened.h().act([](Editor&, ui::Context<Editor>&) {});
  }
}

class InspectorColumnDrawn : public ::testing::Test {
 protected:
  void SetUp() override { corvelin::app::shell::testing::ensure_qt_application(); }
};

TEST_F(InspectorColumnDrawn, HostilePanelsDraw) {
  OpenedEditor opened;
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  ui::Window window(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  for (Panel panel : {hostile(), Panel{}}) {
    show(opened, panel);
    draw(opened, window);
    const bool column = opened.h().with([](Editor& e) { return e.marks->contains("room-inspector"); });
    EXPECT_TRUE(column);
  }
  // With tabs, the marker heads for the first place when the current tab is not one of them.
  const float target = opened.h().with([](Editor& e) { return e.inspector_column.marker.target; });
  EXPECT_EQ(target, 18);
}

TEST_F(InspectorColumnDrawn, ALockedSwitchAndAClosedProjectChangeNothing) {
  OpenedEditor opened;
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  ui::Window window(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  Panel locked = hostile();
  locked.cards.resize(1);
  locked.locked = "The Camera track is locked.";
  show(opened, locked);
  draw(opened, window);
  const auto revision = [&] {
    return opened.h().with([](Editor& e) { return e.state.open_project()->timeline.revision; });
  };
  const auto press = [&](const char* name) {
    const ui::Bounds at = opened.h().with([&](Editor& e) { return e.marks->at(name); });
    const ui::Point centre{at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw(opened, window);
    opened.h().advance(std::chrono::milliseconds(200));
    draw(opened, window);
  };
  const auto before = revision();
  press("toggle-BubbleMirror");
  EXPECT_EQ(revision(), before);
  // The same press on the unlocked panel is one step.
  locked.locked.reset();
  show(opened, locked);
  draw(opened, window);
  press("toggle-BubbleMirror");
  EXPECT_GT(revision(), before);

  // A commit that finds no project open does nothing but redraw.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    (void)e.close_project();
    e.inspector_commit(Field::BubbleMirror, inspector::Targets::clip("gone"), inspector::FieldInput::flag(true), cx);
  });
  EXPECT_FALSE(opened.h().with([](Editor& e) { return e.state.is_open(); }));
}

TEST_F(InspectorColumnDrawn, CardsFarFromTheViewStandAsSpacersAndTheColumnLooksTheSame) {
  OpenedEditor opened;
  ui::WindowOptions options;
  options.size = testing::kGoldenWindow;
  ui::Window window(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  // Forty cards of one to three rows; each card's segment is marked by its number.
  Panel panel;
  panel.kind = inspector::Kind::Camera;
  for (int i = 0; i < 40; ++i) {
    Card card;
    card.title = "Card " + std::to_string(i);
    const std::string key = "zq" + std::to_string(i);
    card.rows.push_back(Row{Row::Segmented{
        {Choice::create(key, "One"), Choice::create("b", "Two")}, std::nullopt, key, Field::BubbleShape, false}});
    for (int r = 0; r < i % 3; ++r) card.rows.push_back(Row::fact("Fact", std::to_string(r)));
    panel.cards.push_back(std::move(card));
  }
  show(opened, panel);
  draw(opened, window);
  const float most = opened.h().with([](Editor& e) { return e.inspector_column.scroll.max_offset().height; });
  ASSERT_GT(most, 2000);
  const auto built_cards = [&] {
    std::set<int> out;
    opened.h().with([&](Editor& e) {
      for (const auto& [name, bounds] : *e.marks) {
        const std::size_t at = name.rfind("-zq");
        if (at != std::string::npos) out.insert(std::stoi(name.substr(at + 3)));
      }
    });
    return out;
  };
  for (const float at : {0.0f, 0.45f, 1.0f}) {
    SCOPED_TRACE(at);
    opened.h().with([&](Editor& e) { e.inspector_column.scroll.set_offset({0, -most * at}); });
    draw(opened, window);
    // With no card's place known every card is built: the column as it is without spacers.
    opened.h().with([](Editor& e) {
      e.inspector_column.card_places->cards.clear();
      e.marks->clear();
    });
    const ui::Bitmap every = ui::testing::window_picture(window, 1);
    EXPECT_EQ(built_cards().size(), 40u);
    opened.h().with([](Editor& e) { e.marks->clear(); });
    const ui::Bitmap near = ui::testing::window_picture(window, 1);
    const std::optional<ui::Bounds> column = opened.h().with([](Editor& e) { return e.marks->at("room-inspector"); });
    ASSERT_GT(every.width, 0);
    EXPECT_TRUE(ui::testing::cut(every, *column, 1) == ui::testing::cut(near, *column, 1));
    const float extent = opened.h().with([](Editor& e) { return e.inspector_column.scroll.max_offset().height; });
    EXPECT_EQ(extent, most) << "the cards out of view keep their height";
    const std::set<int> cards = built_cards();
    ASSERT_FALSE(cards.empty());
    EXPECT_LT(cards.size(), 20u);
    const int middle = static_cast<int>(39 * at);
    EXPECT_LE(*cards.begin(), middle);
    EXPECT_GE(*cards.rbegin(), middle);
  }
}

}  // namespace
}  // namespace corvelin::app::editor
