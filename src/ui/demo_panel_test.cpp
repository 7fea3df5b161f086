// A panel shaped like the application's screens, written against the toolkit's public interface only:
// a top bar with icon buttons in a hover group, a title cut short with an ellipsis and a gradient primary
// button, a rail of tinted icons, a scrolling list of 60 rows, a card with a dashed drop zone and a sunken
// input, and a popover drawn over the rest. Its pictures are compared with goldens under testdata/ui/golden
// (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after checking the new pictures).

#include <gtest/gtest.h>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/elements/scroll.h"
#include "ui/elements/text_element.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/testing/golden.h"
#include "ui/testing/test_fonts.h"
#include "ui/testing/test_window.h"
#include "ui/text_input/input_keys.h"
#include "ui/text_input/text_field.h"
#include "ui/text_input/text_input.h"
#include "ui/theme/theme.h"
#include "ui/widgets/anchored.h"
#include "ui/widgets/deferred.h"
#include "ui/window/frame_hook.h"
#include "ui/window/qt_window.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

const std::string kGoldens = checkout::testdata().string() + "/ui/golden";
constexpr Size<float> kPanelSize{640, 400};

// Wraps the shapes in the outline style the icons share: a 24 by 24 box, no fill and a round
// stroke of 1.7. The stroke is black only in the markup; the colour seen is the text colour where
// the icon is drawn.
std::string icon(const std::string& markup) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"black\" "
         "stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
         markup + "</svg>";
}

struct PanelAssets final : AssetSource {
  std::map<std::string, std::string, std::less<>> files{
      {"icons/plus.svg", icon("<path d=\"M12 5v14M5 12h14\"/>")},
      {"icons/cut.svg", icon("<circle cx=\"6\" cy=\"18\" r=\"3\"/><circle cx=\"18\" cy=\"18\" r=\"3\"/>"
                             "<path d=\"M8 16 20 4M16 16 4 4\"/>")},
      {"icons/undo.svg", icon("<path d=\"M9 14 4 9l5-5\"/><path d=\"M4 9h11a5 5 0 0 1 0 10h-3\"/>")},
      {"icons/camera.svg",
       icon("<rect x=\"3\" y=\"6\" width=\"13\" height=\"12\" rx=\"2\"/><path d=\"m16 10 5-3v10l-5-3\"/>")},
      {"icons/mic.svg",
       icon("<rect x=\"9\" y=\"3\" width=\"6\" height=\"11\" rx=\"3\"/><path d=\"M5 11a7 7 0 0 0 14 0M12 18v3\"/>")},
      {"icons/screen.svg", icon("<rect x=\"3\" y=\"4\" width=\"18\" height=\"12\" rx=\"2\"/><path d=\"M8 20h8\"/>")},
      {"icons/text.svg", icon("<path d=\"M5 6h14M12 6v13\"/>")},
  };
  std::optional<std::string> load(std::string_view path) const override {
    const auto found = files.find(path);
    // An unknown path means no asset, which the rail's last icon and the missing-icon test rely
    // on.
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

// What the panel shows that input changes; the view keeps it across frames.
struct PanelState {
  // Elements are rebuilt for each frame, so the scroll position and the focus live behind these
  // handles, where the tests also read them.
  ScrollHandle list_scroll;
  FocusHandle record_focus;
  int record_clicks = 0;
};

// A 16 icon centred in a 26 square, which leaves 5 on each side. Hovering over the `tools` group
// brightens all three icons, while the background changes only on the button under the pointer.
// The group name here must match the one `top_bar` gives the parent.
Div icon_button(const Theme& theme, const char* id, const char* path) {
  return div()
      .id(id)
      .size(26)
      .flex()
      .items_center()
      .justify_center()
      .rounded(5)
      .text_colour(theme.muted_foreground)
      .group_hover_style("tools", StyleRefinement().text_colour(theme.foreground))
      .hover_style(StyleRefinement().bg(theme.secondary_hover))
      .child(svg(path).size(16));
}

Div top_bar(const Theme& theme, PanelState& state) {
  // The primary button: a highlight inset along its top edge over two drop shadows; keyboard focus adds a
  // ring around it without moving anything.
  const std::vector<BoxShadow> raised{BoxShadow{hsla(0, 0, 1, 0.25f), {0, 1}, 0, 0, true},
                                      BoxShadow{hsla(0, 0, 0, 0.35f), {0, 1}, 2, 0, false},
                                      BoxShadow{hsla(0, 0, 0, 0.25f), {0, 4}, 10, -2, false}};
  // The focus style lists the three raised shadows again and adds the ring, so the focused button
  // keeps its depth. The ring has no offset or blur, only a spread of 2.
  std::vector<BoxShadow> ringed = raised;
  ringed.push_back(BoxShadow{theme.ring, {0, 0}, 0, 2, false});
  // The bar keeps its height of 44 and the title takes the width its neighbours leave. `min_w(0)`
  // lets the title shrink below the length of its text; without it the text could push the button
  // out instead of ending in an ellipsis. The click handler refers to `state`, which has to
  // outlive the elements.
  return div()
      .flex_row()
      .items_center()
      .gap(10)
      .h(44)
      .padding_x(10)
      .flex_none()
      .bg(theme.title_bar)
      .border_bottom(1)
      .border_colour(theme.title_bar_border)
      .child(div()
                 .id("tools")
                 .group("tools")
                 .flex_row()
                 .gap(2)
                 .child(icon_button(theme, "add", "icons/plus.svg"))
                 .child(icon_button(theme, "cut", "icons/cut.svg"))
                 .child(icon_button(theme, "undo", "icons/undo.svg")))
      .child(text("Quarterly review walkthrough, narrated with camera and screen recordings")
                 .truncate()
                 .flex_1()
                 .min_w(0)
                 .font_weight(700)
                 .text_size(13))
      .child(div()
                 .id("record")
                 .track_focus(state.record_focus)
                 .flex()
                 .items_center()
                 .h(28)
                 .padding_x(14)
                 .rounded(7)
                 .border(1)
                 .border_colour(theme.primary_active)
                 .bg(linear_gradient(180, {theme.primary_hover, 0}, {theme.primary, 1}))
                 .shadow(raised)
                 .text_colour(theme.primary_foreground)
                 .focus_style(StyleRefinement().shadow(ringed))
                 .on_click([&state](const ClickEvent&, Window&) { ++state.record_clicks; })
                 .child(text("Record")));
}

Div rail(const Theme& theme) {
  // The last icon names a file the assets do not hold: it takes its place and draws nothing.
  const std::vector<std::pair<const char*, Hsla>> icons{{"icons/camera.svg", rgb(0x4FA3F7)},
                                                        {"icons/mic.svg", rgb(0xF2A33A)},
                                                        {"icons/screen.svg", rgb(0x5CC98B)},
                                                        {"icons/text.svg", rgb(0xC58AF0)},
                                                        {"icons/missing.svg", rgb(0xFF0000)}};
  std::vector<AnyElement> slots;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    Div slot = div().size(32).flex().items_center().justify_center().rounded(6).child(
        svg(icons[i].first).size(18).text_colour(icons[i].second));
    if (i == 1) {
      slots.emplace_back(std::move(slot).bg(theme.list_active).border(1).border_colour(theme.list_active_border));
    } else {
      slots.emplace_back(std::move(slot));
    }
  }
  // Five slots of 32, four gaps of 6 and two paddings of 8 make 200, which fits in the 356 below
  // the top bar.
  return div()
      .flex_col()
      .items_center()
      .gap(6)
      .w(48)
      .padding_y(8)
      .flex_none()
      .bg(theme.sidebar)
      .border_right(1)
      .border_colour(theme.sidebar_border)
      .children(std::move(slots));
}

Div list(const Theme& theme, PanelState& state) {
  std::vector<AnyElement> rows;
  // 60 rows of 30 make 1800, so the list has far more than it can show. The rows are `flex_none`,
  // or the column could squeeze them to fit. Titles count from 1 and ids from 0. For `i` = 11 the
  // time reads 00:01:21; `10 + i % 50` stays between 10 and 59, so it needs no leading zero.
  for (int i = 0; i < 60; ++i) {
    const std::string number = std::to_string(i + 1);
    // Row 3 has an empty title: the row still lays out and draws.
    rows.emplace_back(div()
                          .id(i)
                          .flex_row()
                          .items_center()
                          .gap(8)
                          .h(30)
                          .padding_x(10)
                          .flex_none()
                          .border_bottom(1)
                          .border_colour(theme.border)
                          .hover_style(StyleRefinement().bg(theme.list_hover))
                          .child(text(i == 2 ? std::string() : "Take " + number + ": introduction").flex_1())
                          .child(text("00:0" + std::to_string(i % 10) + ":" + std::to_string(10 + i % 50))
                                     .font_family("DejaVu Sans Mono")
                                     .text_size(11)
                                     .text_colour(theme.muted_foreground))
                          .child(div()
                                     .padding_x(6)
                                     .rounded(8)
                                     .bg(i % 3 == 0 ? theme.accent : theme.secondary)
                                     .text_colour(theme.accent_foreground)
                                     .text_size(10)
                                     .child(text(i % 3 == 0 ? "final" : "draft"))));
  }
  // Takes the width between rail and card: 640 less 48 and less 230 (210 and two margins of 10) is
  // 362. The handle in `state` carries the scroll offset over to the list built for the next
  // frame.
  return div()
      .id("rows")
      .flex_1()
      .flex_col()
      .overflow_y_scroll()
      .track_scroll(state.list_scroll)
      .bg(theme.list)
      .children(std::move(rows));
}

// `input` is moved into the sunken box, so each card needs an element built for it. The drop zone
// is only a picture here: it has no handler.
Div card(const Theme& theme, AnyElement input) {
  return div()
      .flex_col()
      .gap(10)
      .w(210)
      .margin(10)
      .padding(12)
      .flex_none()
      .rounded(8)
      .bg(theme.popover)
      .border(1)
      .border_colour(theme.border)
      .child(text("Add to the project").font_weight(700))
      .child(div()
                 .flex()
                 .items_center()
                 .justify_center()
                 .h(90)
                 .rounded(6)
                 .border(1)
                 .border_dashed()
                 .border_colour(theme.drag_border)
                 .text_colour(theme.muted_foreground)
                 .child(text("Drop a recording here")))
      .child(div()
                 .rounded(5)
                 .border(1)
                 .border_colour(theme.border)
                 .bg(theme.input)
                 .shadow({BoxShadow{hsla(0, 0, 0, 0.45f), {0, 1}, 3, 0, true}})
                 .padding_x(6)
                 .padding_y(4)
                 .child(std::move(input)));
}

AnyElement popover(const Theme& theme) {
  // `deferred` paints this after the ordinary elements, so it covers them. It is a child of the
  // panel and not of the list, so scrolling does not move it.
  return deferred(anchored()
                      .position({250, 250})
                      .child(div()
                                 .w(170)
                                 .padding(10)
                                 .rounded(8)
                                 .bg(theme.popover)
                                 .border(1)
                                 .border_colour(theme.border)
                                 .text_colour(theme.popover_foreground)
                                 .shadow({BoxShadow{hsla(0, 0, 0, 0.3f), {0, 2}, 4, 0, false},
                                          BoxShadow{hsla(0, 0, 0, 0.35f), {0, 8}, 24, -4, false}})
                                 .child(text("Split the clip at the playhead"))))
      .with_priority(1);
}

// The whole panel; `input` is the single-line input the card holds.
AnyElement panel(const Theme& theme, PanelState& state, AnyElement input) {
  // The middle row gets 400 less the bar's 44, which is 356. Its `min_h(0)` lets it stay that low
  // although the list holds 1800; otherwise it could grow with its content and leave the list
  // nothing to scroll. Texts take the font, size and colour set here unless they set their own.
  return div()
      .size_full()
      .flex_col()
      .bg(theme.background)
      .font_family("DejaVu Sans")
      .text_size(12)
      .text_colour(theme.foreground)
      .child(top_bar(theme, state))
      .child(div()
                 .flex_row()
                 .flex_1()
                 .min_h(0)
                 .child(rail(theme))
                 .child(list(theme, state))
                 .child(card(theme, std::move(input))))
      .child(popover(theme));
}

// The asset source and the icon cache outlive a single test, so both are reset before and after:
// an icon cached from another source could otherwise appear in these pictures. `PanelWindow`
// refers to `theme`, which lives as long as the test.
struct DemoPanel : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(testing::register_test_fonts());
    set_asset_source(std::make_shared<PanelAssets>());
    clear_icon_cache();
  }
  void TearDown() override {
    set_asset_source(nullptr);
    clear_icon_cache();
  }
  const Theme theme = Theme::dark();
};

TEST_F(DemoPanel, RendersLikeItsGoldensAtBothScales) {
  auto field = std::make_shared<TextField>(false, "");
  field->placeholder = "Name the take";
  // Each scale starts from a fresh `PanelState`; the field can be shared because its callback
  // changes nothing. A mismatch does not end the loop, so both pictures are compared.
  for (const float scale : {1.0f, 2.0f}) {
    PanelState state;
    const Bitmap picture = render_to_image(
        [&] {
          return panel(theme, state, AnyElement(TextFieldElement(field, [](const FieldStep&, Window&) {}).w_full()));
        },
        kPanelSize, scale);
    const std::string name = "demo_panel_x" + std::to_string(static_cast<int>(scale));
    const testing::GoldenCheck check = testing::check_golden(picture, kGoldens, name);
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }
}

TEST_F(DemoPanel, AMissingIconDrawsNothing) {
  // The second picture adds only the icon and the red it would be tinted with, so a single drawn
  // pixel would break the equality.
  const Bitmap blank = render_to_image([] { return AnyElement(div().size_full()); }, {24, 24}, 1);
  const Bitmap missing = render_to_image(
      [] { return AnyElement(div().size_full().text_colour(rgb(0xFF0000)).child(svg("icons/missing.svg").size(24))); },
      {24, 24}, 1);
  EXPECT_EQ(missing, blank);
}

// The pixels Qt shows for the window: its backing store, as a bitmap.
std::optional<Bitmap> shown_picture(const Window& window) {
  QBackingStore* store = qt_host(window).backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  // Without a store, or with a device that is not an image, there is no picture. The type check is
  // also what makes the cast below valid.
  if (device == nullptr || device->devType() != QInternal::Image) return std::nullopt;
  const QImage image = static_cast<QImage*>(device)->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Bitmap bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::copy(line, line + image.width(), bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width());
  }
  return bitmap;
}

// The panel in a window on the (offscreen) screen, with a text input it keeps.
struct PanelWindow {
  PanelWindow(const Theme& theme) : theme(theme), window([this](Window& w) { return build(w); }, kPanelSize) {
    (void)register_text_input_actions();
    // The actions are registered before keys are bound to them, and both before the input exists
    // to receive any.
    bind_keys(window.app(), text_input_bindings());
    input.emplace(window.app().new_entity<TextInput>([](Context<TextInput>&) { return TextInput(); }));
    (void)input->update([](TextInput& view, Context<TextInput>&) { view.set_placeholder("Name the take"); });
    window->show();
    // Gives the platform up to 200 rounds to expose the window, so a failure cannot hang here; the
    // test asserts `exposed()` itself. The remaining events and queued tasks then run, so the test
    // starts from a settled window.
    for (int i = 0; i < 200 && !window->exposed(); ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    window.t.dispatcher->run_until_parked();
  }

  AnyElement build(Window& w) {
    // The window's first frame comes while the constructor has not created the input yet.
    if (!input) return div();
    AnyElement field =
        *input->update([&](TextInput& view, Context<TextInput>& cx) { return AnyElement(view.render(w, cx)); });
    return panel(theme, state, std::move(field));
  }

  std::string value() {
    return *input->read([](const TextInput& view) { return view.field()->buffer.text(); });
  }
  // Taken from the field's own box, so the click follows the card's layout. A box at {430, 200} of
  // 180 by 20 gives {520, 210}.
  Point input_middle() {
    const Bounds box = *input->read([](const TextInput& view) { return view.field()->content; });
    return {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  }
  void click(Point at) {
    window.press(at);
    window.release(at);
  }
  void key(const std::string& keystroke) { (void)window->dispatch_keystroke(*parse_keystroke(keystroke)); }

  // Members are destroyed in reverse order, so `window` goes while the `state` and `input` that
  // its elements use still exist.
  const Theme& theme;
  PanelState state;
  std::optional<Entity<TextInput>> input;
  TestWindow window;  // last: its first frame builds the panel
};

TEST_F(DemoPanel, SyntheticInputChangesWhatTheWindowShows) {
  PanelWindow p(theme);
  ASSERT_TRUE(p.window->exposed());
  std::vector<std::uint64_t> presented;
  // Records the number of each frame presented, for `draw` to compare with the counter: after 7
  // drawn frames, the next must be drawn and presented as 8.
  set_presented_handler([&](std::uint64_t frame, double) { presented.push_back(frame); });
  // Every frame drawn takes the next number, and reaches the screen.
  const auto draw = [&] {
    const std::uint64_t before = frames_drawn();
    ASSERT_TRUE(p.window->draw_now());
    EXPECT_EQ(frames_drawn(), before + 1);
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(presented.back(), before + 1);
  };

  struct Step {
    const char* name;  // and the golden's
    std::function<void()> input;
    std::function<bool()> changed;
  };
  // The steps share one window and build on each other: the click count and the scrolled list
  // carry over into the later pictures, so another order would need other goldens.
  const std::vector<Step> steps{
      {"demo_panel_hover_row",
       [&] {
         // The list starts at 44, so its second row spans 74 to 104 and 89 is the middle; 150 lies
         // to the right of the rail, which is 48 wide. Hovering must neither click nor scroll.
         p.window.move({150, 89});
       },
       [&] { return p.state.record_clicks == 0 && p.state.list_scroll.offset().y == 0; }},
      {"demo_panel_click_button",
       [&] {
         // The bar's middle is 44 / 2 = 22, and the button ends at 640 - 10 = 630, so 595 falls
         // inside it.
         p.click({595, 22});
       },
       [&] { return p.state.record_clicks == 1; }},
      {"demo_panel_wheel_list",
       [&] {
         // Moves three rows of 30 and 5 more off the top, well within the 1800 - 356 = 1444 there
         // is to scroll, so the offset is not cut short.
         p.window.send(ScrollWheelEvent{{150, 200}, {{0, -95}}, {}});
       },
       [&] { return p.state.list_scroll.offset().y == -95; }},
      {"demo_panel_type_input",
       [&] {
         p.click(p.input_middle());
         // Draws the effect of the click before the keys arrive, so this step takes two frames,
         // both checked by `draw`.
         draw();
         for (const char* key : {"t", "a", "k", "e", "space", "6", "1"}) p.key(key);
       },
       [&] { return p.value() == "take 61"; }},
      {"demo_panel_focus_ring",
       [&] {
         p.state.record_focus.focus(*p.window);
         // The click count has to stay at 1: neither taking the focus nor Tab may press the
         // button.
         p.key("tab");
       },
       [&] { return p.state.record_focus.is_focused(*p.window) && p.state.record_clicks == 1; }},
  };
  for (const Step& step : steps) {
    step.input();
    draw();
    EXPECT_TRUE(step.changed()) << step.name;
    // Read from the window's own store and not rendered apart, so the golden also covers the way
    // to the screen. The state is checked first, which tells a missed input from a wrong picture.
    const std::optional<Bitmap> shown = shown_picture(*p.window);
    ASSERT_TRUE(shown) << step.name;
    const testing::GoldenCheck check = testing::check_golden(*shown, kGoldens, step.name);
    EXPECT_TRUE(check.matched) << step.name << ": " << check.message;
  }
  set_presented_handler(nullptr);
}

}  // namespace
}  // namespace corvelin::ui
