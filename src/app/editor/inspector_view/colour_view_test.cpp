// The colour panel's handlers on an opened test project in Colour mode: the look prompt and the .cube
// import, the wheel pucks, the copy list, the mixer and the take row's seek.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/inspector_view/colour_import.h"
#include "app/editor/inspector_view/colour_rows.h"
#include "app/editor/inspector_view/pending_views.h"
#include "app/editor/inspector_view/pucks.h"
#include "app/editor/mode.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/viewer/colour_layer.h"
#include "app/inspector/colour_rows.h"
#include "app/inspector/panel.h"
#include "ui/desktop/path_prompt.h"

namespace corvelin::app::editor::colour_view {
namespace {

namespace fs = std::filesystem;
using testing::OpenedEditor;

constexpr const char* kCube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

class ColourHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    opened.emplace();
    h().act([](Editor& e, ui::Context<Editor>&) {
      e.show_first_run = false;
      e.mode = Mode::colour;
    });
  }

  testing::HeadlessEditor& h() { return opened->h(); }
  OpenProject& open() { return opened->open(); }

  std::shared_ptr<const inspector::Panel> panel() {
    return h().with([](Editor& e) { return e.inspector_read(); });
  }
  // The midtones wheel as the panel reads it now.
  inspector::colour::WheelView midtones() {
    const auto p = panel();
    EXPECT_TRUE(p);
    if (p) {
      for (const inspector::Card& card : p->cards)
        for (const inspector::Row& row : card.rows)
          if (const auto* wheels = std::get_if<inspector::Row::Wheels>(&row.value))
            for (const auto& w : wheels->wheels)
              if (w.name == "Midtones") return w;
    }
    ADD_FAILURE() << "no midtones wheel";
    return {};
  }
  fs::path file(const std::string& name, const std::string& text) {
    const fs::path path = opened->package().path().parent_path() / name;
    std::ofstream(path) << text;
    return path;
  }
  std::optional<std::string> notice() { return testing::notice_of(open()); }
  std::int64_t revision() {
    return h().with([](Editor& e) { return e.state.open_project()->host->snapshot().revision; });
  }

  std::optional<OpenedEditor> opened;
};

TEST_F(ColourHandlers, TheLookPromptImportsOneCubeFileAtATime) {
  const inspector::Targets targets = panel()->targets;
  // "choose" while an import runs still asks, but the answer is dropped.
  open().colour_ui.importing = true;
  h().prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{file("late.cube", kCube)}});
  h().act([&](Editor& e, ui::Context<Editor>& cx) { look_tile_click(e, targets, "choose", cx); });
  ASSERT_EQ(h().prompt().asked_paths().size(), 1u);
  EXPECT_EQ(h().prompt().asked_paths()[0],
            (ui::PathPromptOptions{.files = true, .directories = false, .multiple = false, .prompt = "Use LUT"}));
  EXPECT_TRUE(open().colour_ui.importing);
  EXPECT_EQ(notice(), std::nullopt);
  open().colour_ui.importing = false;

  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> said;
  };
  const std::vector<Case> refused = {
      {"look.txt", kCube, "That isn't a .cube file."},
      {"look.cub", kCube, "That isn't a .cube file."},
      {"broken.cube", "LUT_3D_SIZE 2\n0 0 0\n", "That .cube file can't be read."},
      {"binary.cube", std::string("\x00\xff\x01LUT", 6), "That .cube file can't be read."},
  };
  const std::int64_t before = revision();
  for (const Case& c : refused) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) { colour_import(e, file(c.name, c.text), targets, cx); });
    EXPECT_EQ(notice(), c.said) << c.name;
    EXPECT_FALSE(open().colour_ui.importing) << c.name;
    EXPECT_EQ(open().colour_ui.listed_for, std::nullopt) << "listed again after " << c.name;
  }
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    colour_import(e, file("gone.cube", kCube), targets, cx);
    fs::remove(file("gone.cube", ""));
  });
  EXPECT_TRUE(notice()) << "a file gone after the prompt answered is refused, not a crash";
  EXPECT_EQ(revision(), before);

  // Any letter case of the extension: one edit that makes the imported file the look.
  h().prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{file("Warm.CUBE", kCube)}});
  h().act([&](Editor& e, ui::Context<Editor>& cx) { look_tile_click(e, targets, "choose", cx); });
  EXPECT_FALSE(open().colour_ui.importing);
  EXPECT_GT(revision(), before);
  std::optional<std::string> look;
  for (const inspector::Card& card : panel()->cards)
    for (const inspector::Row& row : card.rows)
      if (const auto* looks = std::get_if<inspector::Row::Looks>(&row.value)) look = looks->chosen;
  ASSERT_TRUE(look);
  EXPECT_NE(look->find("Warm.CUBE"), std::string::npos) << *look;
}

TEST_F(ColourHandlers, APuckPressHoldsThePointerAndADoubleClickSendsItHome) {
  const inspector::colour::WheelView wheel = midtones();
  const inspector::Field field = wheel.puck;
  const auto press = [&](ui::Point at, int clicks) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) { puck_press(e, field, clicks, at, cx); });
  };
  const auto held = [&]() -> std::optional<std::pair<double, double>> {
    const auto& hold = open().inspector.hold;
    return hold ? hold->point : std::nullopt;
  };
  // Not painted yet: nothing.
  press({140, 140}, 1);
  EXPECT_EQ(held(), std::nullopt);

  h().with([&](Editor& e) { (*e.marks)[field.id()] = ui::Bounds{{100, 100}, {80, 80}}; });
  press({140, 140}, 1);  // the centre keeps the hue
  EXPECT_EQ(held(), (std::pair{wheel.hue, 0.0}));
  press({140 + 80 * 0.38f * 0.004f, 140}, 1);  // amount 0.4 rounds to 0: the hue stays
  EXPECT_EQ(held(), (std::pair{wheel.hue, 0.0}));
  press({400, 140}, 1);  // outside the disc, to the right: the rim
  ASSERT_TRUE(held());
  EXPECT_EQ(held()->second, 100.0);
  press({std::numeric_limits<float>::quiet_NaN(), 140}, 1);
  EXPECT_EQ(held()->second, 100.0) << "a pointer that is not a number leaves the hold";

  // The release commits the held point once; a double click then keeps the hue and sends the amount to 0.
  const std::int64_t before = revision();
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.slider_release(cx); });
  EXPECT_EQ(revision(), before + 1) << "one edit for the whole hold";
  const inspector::colour::WheelView moved = midtones();
  EXPECT_EQ(moved.amount, 100.0);
  // (The grade keeps a wheel as a colour push, so a puck at the centre reads back with no hue of its own.)
  press({140, 140}, 2);
  EXPECT_EQ(midtones().amount, 0.0);
  EXPECT_EQ(revision(), before + 2);
  EXPECT_FALSE(open().inspector.hold);
}

TEST_F(ColourHandlers, CopyListMixerAndTakeRowsChangeOnlyTheViewState) {
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    toggle_copy(e, "take-b", cx);
    toggle_copy(e, "take-c", cx);
    toggle_copy(e, "take-b", cx);
    choose_mixer_band(e, 3, cx);
  });
  EXPECT_EQ(open().inspector.colour.ticked, (std::set<std::string>{"take-c"}));
  EXPECT_EQ(open().inspector.colour.mixer, 3u);

  const auto p = panel();
  ASSERT_TRUE(p);
  ASSERT_FALSE(p->targets.graded.empty());
  inspector::colour::TakeRow take;
  take.id = p->targets.graded.front();
  take.first_start = 0.5;  // inside the recording, on a frame: round(0.5 × 48000) × 14700 flicks
  h().act([&](Editor& e, ui::Context<Editor>& cx) { choose_take(e, take, cx); });
  ASSERT_TRUE(open().inspector.colour.chosen());
  EXPECT_EQ(open().inspector.colour.chosen()->take, take.id);
  if (open().player) {
    EXPECT_EQ(open().player->transport().position().flicks, 352'800'000);
  }

  // The scopes switch: unset counts as on, so the first click turns them off.
  const auto scopes = [&] { return h().with([](Editor& e) { return e.settings.colourScopes; }); };
  h().act([](Editor& e, ui::Context<Editor>&) { e.settings.colourScopes.reset(); });
  h().act([](Editor& e, ui::Context<Editor>& cx) { toggle_scopes(e, cx); });
  EXPECT_EQ(scopes(), std::optional<bool>(false));
  h().act([](Editor& e, ui::Context<Editor>& cx) { toggle_scopes(e, cx); });
  EXPECT_EQ(scopes(), std::optional<bool>(true));
}

TEST_F(ColourHandlers, ATileThatFailedToRenderIsNeverTriedAgain) {
  const fs::path folder = opened->package().path().parent_path() / "tiles-not-there";
  open().colour_ui.tiles_folder = folder;  // renders into it fail while it is missing
  open().colour_ui.listed_for = static_cast<std::uint64_t>(open().timeline.revision);
  const auto tick = [&] {
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      if (const auto p = e.inspector_read()) inspector_view::colour_tick(e, *p, cx);
    });
  };
  for (int i = 0; i < 6; ++i) tick();
  const std::size_t failed = open().colour_ui.failed_tiles.size();
  EXPECT_GE(failed, 1u);
  EXPECT_FALSE(open().colour_ui.rendering);
  // With the folder there now, the failed tiles still stay without pictures.
  fs::create_directories(folder);
  for (int i = 0; i < 6; ++i) tick();
  EXPECT_TRUE(open().colour_ui.tiles.empty());
  EXPECT_EQ(open().colour_ui.failed_tiles.size(), failed);
}

}  // namespace
}  // namespace corvelin::app::editor::colour_view
