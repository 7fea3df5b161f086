/*
 * Checks the panel's choices and the sub-strip's arithmetic as plain functions, with no window or
 * host. The first two tests pin which body, search row and strip a tab and sub-tab lead to. The
 * others feed offsets and bounds to the strip's fades, wheel and reveal functions, where an offset
 * runs from 0 at the start down to minus the scrollable width at the end.
 */
#include "app/library_view/panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/library_view/sub_strip.h"

namespace corvelin::app::library_view {
namespace {

using library_tabs::Tab;

// The table holds the sub-tab names as text, so renaming one means changing it here as well as in
// `body_for` or the online specs. A failing row prints its sub-tab.
TEST(LibraryPanel, EachTabAndSubTabChoosesItsBody) {
  struct Case {
    Tab tab;
    const char* sub;
    Body body;
  } cases[] = {
      {Tab::Media, "All", Body::items},
      {Tab::Media, "Takes", Body::items},
      {Tab::Media, "Stock", Body::online},
      {Tab::Media, "Generated", Body::generated},
      {Tab::Script, "Lines", Body::lines},
      {Tab::Script, "Words", Body::script_words},
      {Tab::Text, "Titles", Body::items},
      {Tab::Text, "Captions", Body::items},
      {Tab::Text, "Fonts", Body::online},
      {Tab::Effects, "Effects", Body::items},
      {Tab::Effects, "Overlays", Body::overlays},
      {Tab::Effects, "Transitions", Body::items},
      {Tab::Graphics, "Brand blocks", Body::items},
      {Tab::Graphics, "Templates", Body::templates},
      {Tab::Graphics, "Section cards", Body::items},
      {Tab::Graphics, "Stickers", Body::online},
      {Tab::Graphics, "Icons", Body::online},
      {Tab::Audio, "Music", Body::items},
      {Tab::Audio, "SFX", Body::items},
      {Tab::Brands, "All kits", Body::brands},
  };
  for (const Case& c : cases) EXPECT_EQ(body_for(c.tab, c.sub), c.body) << c.sub;
  // The order of a spec's providers counts too: Stock is checked by its first one.
  EXPECT_EQ(online_spec("Icons")->providers.size(), 2u);
  EXPECT_EQ(online_spec("Stock")->providers.front(), "pixabay");
  EXPECT_FALSE(online_spec("All"));
}

TEST(LibraryPanel, TheHeaderShowsTheSearchRowAndStripWhereTheyApply) {
  EXPECT_FALSE(shows_search_row(Tab::Script, "Words"));
  EXPECT_FALSE(shows_search_row(Tab::Media, "Generated"));
  EXPECT_TRUE(shows_search_row(Tab::Media, "All"));
  EXPECT_TRUE(shows_search_row(Tab::Brands, "All kits"));
  EXPECT_FALSE(shows_sub_strip(Tab::Brands));
  for (const Tab tab : {Tab::Media, Tab::Script, Tab::Text, Tab::Effects, Tab::Graphics, Tab::Audio}) {
    EXPECT_TRUE(shows_sub_strip(tab));
  }
}

TEST(LibrarySubStrip, FadesShowWhereButtonsHide) {
  struct Case {
    float offset, max;
    StripFades fades;
  } cases[] = {{0, 120, {false, true}},     {-60, 120, {true, true}},      {-120, 120, {true, false}},
               {-0.5f, 120, {false, true}}, {-119.5f, 120, {true, false}}, {0, 0, {false, false}}};
  for (const Case& c : cases) EXPECT_EQ(strip_fades(c.offset, c.max), c.fades) << c.offset;
}

// Only the vertical part moves the strip: {2, -8} takes -10 to -18. No value means the wheel isn't
// handled here, as for a mostly sideways move, an exact tie or NaN. A strip with nothing to scroll
// still answers, with 0.
TEST(LibrarySubStrip, AVerticalWheelScrollsSidewaysWithinTheStrip) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(wheel_offset(0, 120, {0, -40}), -40);
  EXPECT_EQ(wheel_offset(0, 120, {0, 40}), 0);         // held at the start
  EXPECT_EQ(wheel_offset(-100, 120, {0, -40}), -120);  // and at the end
  EXPECT_EQ(wheel_offset(-10, 120, {2, -8}), -18);
  EXPECT_EQ(wheel_offset(0, 120, {-30, -10}), std::nullopt);  // mostly sideways: the strip's own
  EXPECT_EQ(wheel_offset(0, 120, {5, 5}), std::nullopt);
  EXPECT_EQ(wheel_offset(0, 120, {0, nan}), std::nullopt);
  EXPECT_EQ(wheel_offset(0, 0, {0, -40}), 0);  // nothing to scroll
}

// The strip spans 100 to 300 and a button's bounds already include the current offset. A button
// ending at 390 is 90 too far right, so 0 becomes -90. One starting at 40 is 60 too far left, so
// -150 becomes -90. For one wider than the strip the left edges are lined up: -150 + 40 = -110.
TEST(LibrarySubStrip, RevealMovesAHiddenButtonIntoView) {
  const ui::Bounds strip{{100, 0}, {200, 26}};
  EXPECT_EQ(reveal_offset(0, {{120, 0}, {60, 26}}, strip), 0);        // already shown
  EXPECT_EQ(reveal_offset(0, {{330, 0}, {60, 26}}, strip), -90);      // beyond the right edge
  EXPECT_EQ(reveal_offset(-150, {{40, 0}, {60, 26}}, strip), -90);    // beyond the left edge
  EXPECT_EQ(reveal_offset(-150, {{60, 0}, {300, 26}}, strip), -110);  // wider than the strip: its start
  // The space is dropped from the mark's name.
  EXPECT_EQ(sub_mark("Brand blocks"), "sub-Brandblocks");
  EXPECT_EQ(sub_mark("Section cards"), "sub-Sectioncards");
}

}  // namespace
}  // namespace corvelin::app::library_view
