// The colour, kit and template list rows in a real window, drawn from a panel put in the inspector's cache:
// which of their clicks a locked card still takes (mixer chips and copy entries do; look tiles, kit buttons
// and template items do not), and which it takes once unlocked.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/mode.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/inspector/colour_rows.h"
#include "app/inspector/panel.h"
#include "app/shell/testing/qt_application.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::colour_view {
namespace {

using inspector::Field;
using inspector::KitProp;
using inspector::Panel;
using inspector::Row;
using testing::OpenedEditor;

Panel rows_panel(Panel panel, bool locked) {
  inspector::colour::LookTile none{"none", "No look", std::nullopt};
  inspector::colour::LookTile swap{"lut/swap.cube", "swap", std::nullopt};
  std::vector<inspector::colour::MixerChip> chips;
  for (std::size_t i = 0; i < 8; ++i) chips.push_back({"band", i, 0x804020, i == 2});
  inspector::colour::TakeRow first, second;
  first.id = "take-a";
  first.name = "Take A";
  second.id = "take-b";
  second.name = "Take B";
  second.index = 1;
  inspector::Card card;
  card.title = "Rows";
  card.rows = {Row{Row::Looks{{none, swap}, std::string("none")}}, Row{Row::Mixer{chips, 0}},
               Row{Row::CopyTo{{first, second}}},
               Row{Row::Kit{inspector::KitMark{std::string("#E34611"), true, 0, KitProp::CardAccent}}},
               Row{Row::List{"Points", "2 of 5", {"one", "two"}, "Add a point", false, true, 0}}};
  panel.cards = {card};
  panel.locked = locked ? std::optional<std::string>("The Camera track is locked.") : std::nullopt;
  return panel;
}

class LockedRows : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    opened.emplace();
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.show_first_run = false;
      e.set_mode(Mode::colour, cx);
    });
    ui::WindowOptions options;
    options.size = testing::kGoldenWindow;
    window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }
  testing::HeadlessEditor& h() { return opened->h(); }
  OpenProject& open() { return opened->open(); }
  void show(bool locked) {
    h().with([&](Editor& e) {
      OpenProject& o = *e.state.open_project();
      o.inspector.cache->second = std::make_shared<const Panel>(rows_panel(*o.inspector.cache->second, locked));
    });
    draw();
  }
  void draw() {
    for (int i = 0; i < 2; ++i) {
      (void)window->draw_now();
      h().act([](Editor&, ui::Context<Editor>&) {});
    }
  }
  // Clicks the middle of the named element; false when it was not drawn.
  bool click(const std::string& name) {
    const std::optional<ui::Bounds> b = h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      return found == e.marks->end() ? std::nullopt : std::optional(found->second);
    });
    if (!b) return false;
    const ui::Point p{b->origin.x + b->size.width / 2, b->origin.y + b->size.height / 2};
    (void)window->dispatch(ui::MouseMoveEvent{p, std::nullopt, {}});
    (void)window->dispatch(ui::MouseDownEvent{p, ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{p, ui::MouseButton::left, 1, {}});
    draw();
    return true;
  }
  std::int64_t revision() {
    return h().with([](Editor& e) { return e.state.open_project()->host->snapshot().revision; });
  }

  std::optional<OpenedEditor> opened;
  std::unique_ptr<ui::Window> window;
};

TEST_F(LockedRows, ALockedCardStillTakesTheViewsClicksButNoEdits) {
  const std::string kit = Field::kit_follow(KitProp::CardAccent).action_mark();
  const std::string item = Field::template_control({inspector::TemplateControl::Item{0, 1}}).value_mark();
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    open().inspector.colour.mixer = 0;
    open().inspector.colour.ticked.clear();
    draw();  // read for the view state as it is now, so the panel put in the cache below stays
    const std::int64_t before = revision();
    // The mixer and the copy list are part of what the panel is read for: each click is made on the panel
    // put back first.
    show(locked);
    ASSERT_TRUE(click("colour-mixer-orange"));
    EXPECT_EQ(open().inspector.colour.mixer, 1u);
    show(locked);
    ASSERT_TRUE(click("colour-copy-1"));
    EXPECT_EQ(open().inspector.colour.ticked, (std::set<std::string>{"take-b"}));

    show(locked);
    ASSERT_TRUE(click(kit));
    ASSERT_TRUE(click("colour-look-swap"));
    if (locked) {
      EXPECT_EQ(revision(), before) << "a look tile or kit button of a locked card edits nothing";
    } else {
      EXPECT_GT(revision(), before) << "the look tile commits once the card is unlocked";
    }
    show(locked);
    ASSERT_TRUE(click(item));
    EXPECT_EQ(h().with([](Editor& e) { return e.field_edit.has_value(); }), !locked);
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      if (e.field_edit) e.finish_field_edit(false, nullptr, cx);
    });
  }
}

}  // namespace
}  // namespace corvelin::app::editor::colour_view
