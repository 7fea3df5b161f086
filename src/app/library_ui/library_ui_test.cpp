/*
 * Checks the Library panel's state without drawing it: the start values, rail clicks, folds, the
 * marker's two animations, jumps to a tab and the rail's key steps. Each test builds its own
 * LibraryUi and passes in made-up instants, so animations are sampled at exact moments without
 * waiting. The expected marker values come from the same easing functions the panel uses, with the
 * start and end places written out as numbers.
 */
#include "app/library_ui/library_ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/shell/model/motion.h"

namespace corvelin::app::library_view {
namespace {

using namespace std::chrono_literals;

// A fixed base instant; the tests reach later moments by adding to it.
const Instant t0 = Instant{} + 100s;

TEST(LibraryUiState, SavedValuesGiveTheStartState) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Finite widths are held within 180 to 460, and those that are not finite must come out as no
  // width. NaN appears only as an input, since it would never compare equal as an expected value.
  struct Case {
    std::optional<double> saved;
    std::optional<double> width;
  } cases[] = {{std::nullopt, std::nullopt}, {1000, 460},         {12, 180},           {300.4, 300.4},
               {nan, std::nullopt},          {inf, std::nullopt}, {-inf, std::nullopt}};
  for (const Case& c : cases) {
    const LibraryUi ui = LibraryUi::create(true, Tab::Audio, c.saved);
    // The -1 in the failure message stands for no saved width.
    EXPECT_EQ(ui.width, c.width) << (c.saved ? *c.saved : -1);
    EXPECT_TRUE(ui.folded);
    EXPECT_EQ(ui.group, Tab::Audio);
  }
  // The tab is read by exact key; anything else is Media (start-up passes that on).
  EXPECT_EQ(library_tabs::rail::tab_from_key("text"), Tab::Text);
  EXPECT_EQ(library_tabs::rail::tab_from_key("Text"), std::nullopt);
  EXPECT_EQ(library_tabs::rail::tab_from_key("fonts"), std::nullopt);
}

TEST(LibraryUiState, ClicksSwitchFoldAndOpen) {
  LibraryUi ui = LibraryUi::create(false, Tab::Media, std::nullopt);
  EXPECT_EQ(ui.click(Tab::Effects, 276, t0, false), RailClick::Switched);
  EXPECT_FALSE(ui.folded);
  EXPECT_EQ(ui.group, Tab::Effects);
  EXPECT_FALSE(ui.fold_start);  // a switch starts no fold
  EXPECT_EQ(ui.click(Tab::Effects, 276, t0 + 1s, false), RailClick::Folded);
  EXPECT_TRUE(ui.folded);
  EXPECT_EQ(ui.group, Tab::Effects);
  // One click on another tab both opens the folded panel and changes the tab.
  EXPECT_EQ(ui.click(Tab::Audio, 276, t0 + 2s, false), RailClick::Opened);
  EXPECT_FALSE(ui.folded);
  EXPECT_EQ(ui.group, Tab::Audio);
}

TEST(LibraryUiState, FoldsStartFromTheWidthShown) {
  // The saved width of 400 differs from the 123.5 shown, so a fold that started from the saved
  // width would fail here.
  LibraryUi ui = LibraryUi::create(false, Tab::Media, 400.0);
  (void)ui.click(Tab::Media, 123.5f, t0, false);
  EXPECT_FLOAT_EQ(ui.fold_from, 123.5f);
  EXPECT_EQ(ui.fold_start, t0);
  // The window-fit rule's fold does the same, and moves the marker too.
  ui.marker_started.reset();
  // The click above left the panel folded, so this call opens it.
  ui.room_fold(false, 40, t0 + 1s, false);
  EXPECT_FALSE(ui.folded);
  EXPECT_FLOAT_EQ(ui.fold_from, 40);
  EXPECT_EQ(ui.marker_started, t0 + 1s);
}

TEST(LibraryUiState, TheMarkerEasesOutBackAndFades) {
  LibraryUi ui = LibraryUi::create(false, Tab::Media, std::nullopt);
  EXPECT_EQ(ui.marker_now(t0, false), (RailMarker{20, 0.85f, false}));
  (void)ui.click(Tab::Audio, 276, t0, false);  // Media (y 20) to Audio (y 240)
  // Here t is the elapsed time over 240 ms: 120 ms gives 0.5, and 500 ms is held at 1.
  struct Case {
    std::chrono::milliseconds at;
    float t;
    bool moving;
  } cases[] = {{0ms, 0, true}, {120ms, 0.5f, true}, {240ms, 1, false}, {500ms, 1, false}};
  for (const Case& c : cases) {
    const RailMarker m = ui.marker_now(t0 + c.at, false);
    EXPECT_NEAR(m.y, 20 + 220 * motion::ease_out_back(c.t), 1e-3) << c.at.count();
    // The panel is open before and after the click, so the opacity runs from 0.85 to 0.85 and
    // never dips.
    EXPECT_NEAR(m.opacity, 0.85f, 1e-6) << c.at.count();
    EXPECT_EQ(m.moving, c.moving) << c.at.count();
  }
  // It shoots past the new button before it settles.
  EXPECT_GT(ui.marker_now(t0 + 170ms, false).y, 240);

  // Folding keeps the place and fades out with ease-out cubic.
  (void)ui.click(Tab::Audio, 276, t0 + 1s, false);
  // One second on, the first animation has settled, so the fade starts from the full 0.85.
  // Halfway, the cubic easing has covered 0.875 of the way, which leaves about 0.106.
  struct Fade {
    std::chrono::milliseconds at;
    float opacity;
  } fades[] = {{0ms, 0.85f}, {120ms, 0.85f * (1 - motion::ease_out_cubic(0.5f))}, {240ms, 0}};
  for (const Fade& f : fades) {
    const RailMarker m = ui.marker_now(t0 + 1s + f.at, false);
    // Start and target are both 240, so the overshoot has no distance to scale and the marker
    // stays still.
    EXPECT_FLOAT_EQ(m.y, 240);
    EXPECT_NEAR(m.opacity, f.opacity, 1e-5) << f.at.count();
  }
}

TEST(LibraryUiState, UnderReducedMotionTheMarkerJumpsAndFadesIn) {
  LibraryUi ui = LibraryUi::create(false, Tab::Media, std::nullopt);
  (void)ui.click(Tab::Text, 276, t0, true);
  // The reduced animation lasts 120 ms and is linear. The marker moved from 20 to 108, so it
  // starts from nothing and at 60 ms has half of 0.85, which is 0.425.
  struct Case {
    std::chrono::milliseconds at;
    float opacity;
    bool moving;
  } cases[] = {{0ms, 0, true}, {60ms, 0.425f, true}, {120ms, 0.85f, false}};
  for (const Case& c : cases) {
    const RailMarker m = ui.marker_now(t0 + c.at, true);
    EXPECT_FLOAT_EQ(m.y, marker_y(Tab::Text));
    EXPECT_NEAR(m.opacity, c.opacity, 1e-5) << c.at.count();
    EXPECT_EQ(m.moving, c.moving);
  }
  // Folding the shown tab: the marker stays and fades from where it was to nothing.
  (void)ui.click(Tab::Text, 276, t0 + 1s, true);
  // The place is unchanged this time, so the fade starts from the stored opacity instead of from
  // nothing.
  EXPECT_NEAR(ui.marker_now(t0 + 1s, true).opacity, 0.85f, 1e-5);
  EXPECT_NEAR(ui.marker_now(t0 + 1s + 60ms, true).opacity, 0.425f, 1e-5);
  EXPECT_FLOAT_EQ(ui.marker_now(t0 + 1s + 60ms, true).y, marker_y(Tab::Text));
}

TEST(LibraryUiState, GoToKeepsTheFoldAndTakesOnlyTheTabsOwnSubTabs) {
  LibraryUi ui = LibraryUi::create(true, Tab::Media, std::nullopt);
  ui.go_to(Tab::Graphics, "Icons", t0, false);
  EXPECT_EQ(ui.place(), (LibraryPlace{Tab::Graphics, "Icons"}));
  EXPECT_TRUE(ui.folded);
  EXPECT_TRUE(ui.marker_started);
  ui.go_to(Tab::Graphics, "Lower thirds", t0, false);
  // Graphics has no such sub-tab, so the earlier choice of Icons stands.
  EXPECT_EQ(ui.place(), (LibraryPlace{Tab::Graphics, "Icons"}));
  ui.go_to(Tab::Effects, "Words", t0, false);  // Script's label, not Effects'
  EXPECT_EQ(ui.place(), (LibraryPlace{Tab::Effects, "Effects"}));
  // A refused sub-tab must leave no entry behind; the Effects shown above is the tab's first
  // sub-tab, used as the fallback.
  EXPECT_FALSE(ui.sub_tabs.contains(Tab::Effects));
  // The same tab again starts no marker animation.
  ui.marker_started.reset();
  ui.go_to(Tab::Effects, "Transitions", t0, false);
  EXPECT_FALSE(ui.marker_started);
  // The sub-tab still changes even though the marker does not move.
  EXPECT_EQ(ui.sub_tab(), "Transitions");
}

TEST(LibraryUiState, TheRailKeysWrapAroundTheSevenTabs) {
  // The shown tab is Audio in every case, so without a focused button both step directions must
  // land on it; the step is not applied.
  struct Case {
    std::optional<Tab> focused;
    int step;
    Tab to;
  } cases[] = {{Tab::Media, -1, Tab::Brands}, {Tab::Brands, 1, Tab::Media},  {Tab::Text, 1, Tab::Effects},
               {Tab::Text, -1, Tab::Script},  {std::nullopt, 1, Tab::Audio}, {std::nullopt, -1, Tab::Audio}};
  for (const Case& c : cases) EXPECT_EQ(rail_step(c.focused, Tab::Audio, c.step), c.to);
}

}  // namespace
}  // namespace corvelin::app::library_view
