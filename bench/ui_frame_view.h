/*
 * Builds a fixed, dense element tree and the test window that draws it. The tree comes from one
 * function that takes a theme and a scroll handle, so a benchmark can call it directly or let the
 * window's root view call it for each frame. Icons come from a source installed globally, not
 * passed in, so the guard that installs it must be alive whenever the tree is drawn; the bench
 * window carries its own. The element total is worked out by hand from the counts and must be kept
 * in step with the tree.
 */
#pragma once
// The window the toolkit's frame benchmarks draw (about 2,000 elements at 1280 x 800: a top bar of 40 raised
// controls, a scrolling list of 1,000 rows, a wall of 200 tiles and a status bar of labels), shared so that
// other benchmarks can measure against the same frame in their own run. It draws in DejaVu Sans and DejaVu
// Sans Mono (ui/testing/test_fonts.h) with a plus icon for every icon path.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/elements/scroll.h"
#include "ui/elements/text_element.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/testing/test_app.h"
#include "ui/theme/theme.h"
#include "ui/window/window.h"

namespace bench::ui_frame {

using namespace corvelin::ui;

constexpr Size<float> kWindow{1280, 800};
constexpr int kControls = 40;
constexpr int kRows = 1000;
// The pointer benchmark computes its positions from this height: 41 + 5 * 20 + 4 = 145 lands 4 px
// into the sixth row. All rows together are 20,000 px tall, far more than the window, so the list
// really scrolls.
constexpr float kRowHeight = 20;
constexpr int kTiles = 200;
// With these counts the total below is 6 + 80 + 1,000 + 800 + 60 = 1,946 elements.
constexpr int kStatusLabels = 60;
// root, bar, body, list, wall, status; each control 2, row 1, tile 4, status label 1
constexpr int kElements = 6 + 2 * kControls + kRows + 4 * kTiles + kStatusLabels;

struct Icons final : AssetSource {
  // The path is ignored and the drawing is held in the code, so no icon file is needed and no
  // look-up comes back empty.
  std::optional<std::string> load(std::string_view) const override {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"black\" "
           "stroke-width=\"1.7\"><path d=\"M12 5v14M5 12h14\"/><circle cx=\"12\" cy=\"12\" r=\"9\"/></svg>";
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

inline AnyElement window_view(const Theme& theme, const ScrollHandle& list_scroll) {
  // The first shadow is the light inset line, the second the dark drop shadow with a blur of 2.
  const std::vector<BoxShadow> raised{BoxShadow{hsla(0, 0, 1, 0.2f), {0, 1}, 0, 0, true},
                                      BoxShadow{hsla(0, 0, 0, 0.4f), {0, 1}, 2, 0, false}};
  std::vector<AnyElement> controls;
  // Ids 0 to 39 are used again by the rows, but those sit under a parent with the id "rows".
  for (int i = 0; i < kControls; ++i) {
    controls.emplace_back(div()
                              .id(i)
                              .size(26)
                              .flex()
                              .items_center()
                              .justify_center()
                              .rounded(6)
                              .border(1)
                              .border_colour(theme.primary_active)
                              .bg(linear_gradient(180, {theme.secondary_hover, 0}, {theme.secondary, 1}))
                              .shadow(raised)
                              .hover_style(StyleRefinement().bg(theme.secondary_active))
                              .child(svg("icons/" + std::to_string(i % 8) + ".svg").size(14)));
  }
  std::vector<AnyElement> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    // Each row has its own text, so no two labels are the same string. Without flex_none the
    // column would shrink the rows to fit the list instead of letting them overflow and scroll.
    rows.emplace_back(text("Take " + std::to_string(i + 1) + " of the narration, camera and screen")
                          .id(i)
                          .h(kRowHeight)
                          .flex_none()
                          .padding_x(10)
                          .truncate()
                          .border_bottom(1)
                          .border_colour(theme.border)
                          .hover_style(StyleRefinement().bg(theme.list_hover)));
  }
  std::vector<AnyElement> tiles;
  for (int i = 0; i < kTiles; ++i) {
    // The cast comes before the division, so the hue takes twelve values, such as 5 / 12 = 0.417
    // for tile 5; whole-number division would make every swatch hue 0.
    tiles.emplace_back(div()
                           .flex_row()
                           .items_center()
                           .gap(4)
                           .w(96)
                           .h(26)
                           .padding_x(5)
                           .rounded(5)
                           .border(1)
                           .border_colour(theme.border)
                           .bg(theme.muted)
                           .child(div().size(10).rounded(3).bg(hsla(static_cast<float>(i % 12) / 12, 0.6f, 0.5f, 1)))
                           .child(svg("icons/tile.svg").size(12).text_colour(theme.muted_foreground))
                           .child(text("Clip " + std::to_string(i + 1)).text_size(10)));
  }
  std::vector<AnyElement> status;
  for (int i = 0; i < kStatusLabels; ++i) {
    // Label 7 is deliberately an empty text, which still counts as an element; the others run from
    // "00:10" to "00:69".
    status.emplace_back(text(i == 7 ? std::string() : "00:" + std::to_string(10 + i)).font_family("DejaVu Sans Mono"));
  }
  // The bars keep their heights and the body takes what is left. Its min_h(0) lets it be shorter
  // than its 1,000 rows, which would otherwise push the status bar out of the window. Font, size
  // and colour set here hold for text that sets none of its own.
  return div()
      .size_full()
      .flex_col()
      .bg(theme.background)
      .font_family("DejaVu Sans")
      .text_size(12)
      .text_colour(theme.foreground)
      .child(div()
                 .flex_row()
                 .items_center()
                 .gap(4)
                 .h(40)
                 .padding_x(8)
                 .flex_none()
                 .bg(theme.title_bar)
                 .border_bottom(1)
                 .border_colour(theme.title_bar_border)
                 .children(std::move(controls)))
      .child(
          div()
              .flex_row()
              .flex_1()
              .min_h(0)
              .child(div()
                         .id("rows")
                         .w(320)
                         .flex_none()
                         .flex_col()
                         .overflow_y_scroll()
                         .track_scroll(list_scroll)
                         .bg(theme.list)
                         .children(std::move(rows)))
              .child(div().flex_1().flex_row().flex_wrap().content_start().gap(6).padding(8).overflow_hidden().children(
                  std::move(tiles))))
      .child(div()
                 .flex_row()
                 .gap(8)
                 .h(22)
                 .padding_x(8)
                 .flex_none()
                 .items_center()
                 .bg(theme.title_bar)
                 .text_size(10)
                 .text_colour(theme.muted_foreground)
                 .children(std::move(status)));
}

// While it lives, every icon path draws the plus icon.
struct WithIcons {
  // The cache is cleared after the source changes, here and in the destructor, so icons drawn from
  // one source are not reused under another.
  WithIcons() {
    set_asset_source(std::make_shared<Icons>());
    clear_icon_cache();
  }
  ~WithIcons() {
    // Resets to no source, not to the one set earlier, so two of these should not overlap: the
    // first to go takes the icons from the other.
    set_asset_source(nullptr);
    clear_icon_cache();
  }
};

// The view of the window: rebuilt every frame, as views are.
struct Root {
  Theme theme = Theme::dark();
  // Kept here and not in the tree, so the scroll position outlasts the elements rebuilt for each
  // frame.
  ScrollHandle list_scroll;

  AnyElement render(Window&, Context<Root>&) { return window_view(theme, list_scroll); }
};

struct BenchWindow {
  // Draws one frame before returning, so that first-time work such as loading icons stays out of
  // the timed frames.
  BenchWindow() : root(t.app->new_entity<Root>([](Context<Root>&) { return Root(); })) {
    WindowOptions options;
    options.title = "frame";
    options.size = kWindow;
    window = std::make_unique<Window>(*t.app, options, root);
    (void)window->draw_now();
  }

  // The order matters: the app must exist before the root entity is made from it, and destruction
  // runs in reverse, so the window goes first and the app last.
  TestApp t;
  WithIcons icons;
  Entity<Root> root;
  std::unique_ptr<Window> window;
};

}  // namespace bench::ui_frame
