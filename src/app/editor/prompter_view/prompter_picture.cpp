// The small pictures on the prompter tab's tiles, drawn from boxes, bars, text and the kit's icons so that no
// image files are needed beyond the icons.

#include <algorithm>
#include <cstdint>

#include "app/controls/buttons.h"
#include "app/editor/prompter_view/prompter_tab_parts.h"
#include "ui/elements/text_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/style/length.h"

namespace corvelin::app::editor::prompter_view {
namespace {

// Draws miniature previews for tiles: prompter_picture makes a dark, clipped box 40 high, and a
// switch on the kind fills it with an icon, a framed panel, sample letters or three bars. The bars
// are flex children centred in a column, whereas cue marks and panels are placed absolutely by
// percentages, so they overlay the box without pushing the bars and stretch with the tile's width.
// Elements are built anew on a call, and no state is shared between calls.
constexpr std::uint32_t kCueAccent = 0xE34611;

// A bar standing for one line of text, `fraction` of the picture's width.
ui::Div text_bar(float fraction, std::uint32_t colour) {
  return ui::div().flex_none().w(ui::percent(fraction * 100)).h(3).rounded(2).bg(ui::rgb(colour));
}

// The outer colour goes to the first and third bars, so a caller can make the middle one stand out
// as the line being read.
ui::Div three_bars(ui::Div picture, float first, float second, float third, std::uint32_t outer, std::uint32_t middle) {
  return std::move(picture).child(text_bar(first, outer)).child(text_bar(second, middle)).child(text_bar(third, outer));
}

ui::Div cue_mark(int index) {
  const ui::Hsla accent = ui::rgb(kCueAccent);
  switch (std::min(index, 3)) {
    case 0:
      return ui::div().absolute().top(ui::percent(49)).left(ui::percent(10)).right(ui::percent(10)).h(1.5f).bg(accent);
    // In the 40-high box the brackets run from 14.4 to 25.6. The three bars with their gaps take 3
    // × 3 + 2 × 4 = 17, so centred they start at 11.5 and the middle one lies at 18.5 to 21.5,
    // inside the brackets.
    case 1: {
      // Two brackets facing each other around the line being read.
      ui::Div left = ui::div()
                         .absolute()
                         .top(ui::percent(36))
                         .left(ui::percent(8))
                         .w(4)
                         .h(ui::percent(28))
                         .border_top(2)
                         .border_left(2)
                         .border_bottom(2)
                         .border_colour(accent);
      ui::Div right = ui::div()
                          .absolute()
                          .top(ui::percent(36))
                          .right(ui::percent(8))
                          .w(4)
                          .h(ui::percent(28))
                          .border_top(2)
                          .border_right(2)
                          .border_bottom(2)
                          .border_colour(accent);
      return ui::div().absolute().inset(0).child(std::move(left)).child(std::move(right));
    }
    case 2:
      return ui::div()
          .absolute()
          .top(ui::percent(38))
          .left(ui::percent(6))
          .child(controls::icon("icons/play.svg", accent).size(10));
    default:
      // The fill is the accent 0xE34611 with alpha 0x33 appended, 51 of 255 or 20 %, so the bars
      // stay visible through it. It is a literal of its own, so a new accent has to be entered
      // here too.
      return ui::div()
          .absolute()
          .top(ui::percent(36))
          .left(ui::percent(8))
          .right(ui::percent(8))
          .h(ui::percent(28))
          .rounded(3)
          .bg(ui::rgba(0xE3461133));
  }
}

}  // namespace

ui::Div prompter_picture(int kind, int index) {
  ui::Div picture = ui::div()
                        .relative()
                        .w_full()
                        .h(40)
                        .flex_none()
                        .rounded(7)
                        .overflow_hidden()
                        .bg(ui::rgb(0x070707))
                        .flex()
                        .flex_col()
                        .items_center()
                        .justify_center()
                        .gap(4);
  // Only the lower bound is set here; the cases that use the index cap it themselves, because
  // kinds 3 to 5 have four options and the default has three.
  index = std::max(index, 0);
  switch (kind) {
    case 0: return std::move(picture).child(controls::icon("icons/close.svg", ui::rgb(0x4D4D4D)).size(16));
    case 1:
      return std::move(picture)
          .child(ui::div()
                     .absolute()
                     .top(ui::percent(14))
                     .bottom(ui::percent(14))
                     .left(ui::percent(10))
                     .right(ui::percent(10))
                     .border(1)
                     .border_colour(ui::rgb(0x3A3A3A))
                     .rounded(3))
          .child(ui::div()
                     .absolute()
                     .top(ui::percent(22))
                     .right(ui::percent(16))
                     .w(ui::percent(36))
                     .h(ui::percent(32))
                     .rounded(3)
                     .bg(ui::rgb(0xEDEDED)));
    case 2: return std::move(picture).child(controls::icon("icons/screen.svg", ui::rgb(0xA1A1A1)).size(18));
    case 3:
      return std::move(picture).child(ui::div()
                                          .text_size(10.0f + 3.0f * static_cast<float>(std::min(index, 3)))
                                          .font_weight(600)
                                          .text_colour(ui::rgb(0xEDEDED))
                                          .child(ui::text("Aa")));
    case 4: {
      // Widths for index 0 to 3 are 30, 47, 64 and 81 %; the last bar gets 0.7 of that, for
      // example 21 % at index 0.
      const float w = 0.30f + 0.17f * static_cast<float>(std::min(index, 3));
      return three_bars(std::move(picture), w, w, 0.7f * w, 0xBDBDBD, 0xBDBDBD);
    }
    case 5: return three_bars(std::move(picture), 0.6f, 0.6f, 0.45f, 0x3A3A3A, 0xDDDDDD).child(cue_mark(index));
    default:
      // These calls replace the dark background set above, in place on `picture`, so they must run
      // before it is moved into three_bars.
      switch (std::min(index, 2)) {
        case 0: picture.bg(ui::rgb(0x000000)); break;
        case 1: picture.bg(ui::linear_gradient(135, {ui::rgb(0x1C1C1C), 0}, {ui::rgb(0x2A2A2A), 1})); break;
        default: picture.bg(ui::linear_gradient(135, {ui::rgb(0x8A4520), 0}, {ui::rgb(0x1A0C06), 1})); break;
      }
      return three_bars(std::move(picture), 0.6f, 0.6f, 0.45f, 0xDDDDDD, 0xDDDDDD);
  }
}

}  // namespace corvelin::app::editor::prompter_view
