// The Devovoru tab: its six sections built afresh on every draw from the editor's prompter state, with the row
// parts they share. Nothing is kept between draws; each click hands one change to the prompter's operations,
// which apply, save, tell the helper and redraw.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/prompter_view/prompter_tab_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/prompter/displays.h"
#include "app/prompter/tab_readouts.h"
#include "app/shell/fonts.h"
#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/style/length.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace prompter_view {

namespace cp = ::corvelin::prompter;
using prompter::Tweak;

// Turns the editor's prompter settings, screen list and room state into a list of titled sections.
// prompter_tab first makes sure a screen list has been read, then makes one RowParts, holding a
// weak editor handle and the mark registry, from which the sections take their controls. State is
// read here to decide how a control looks; a click goes back through on_editor, mostly as a Tweak
// wrapped by tweak_act, while the output tiles and display chips call prompter_set_output and
// prompter_pin. A changed setting therefore shows once the tab is built again.
Act tweak_act(Tweak tweak) {
  return [tweak = std::move(tweak)](Editor& e, ui::Window&, ui::Context<Editor>& cx) { e.prompter_tweak(tweak, cx); };
}

ui::Div RowParts::row() const {
  return ui::div().flex().flex_row().flex_wrap().items_center().gap(6).w_full().min_h(30);
}

// The fixed width with flex_none lines up the controls of successive rows; a longer text is cut
// off instead of pushing them right. Capitals are made here, so callers pass ordinary text such as
// "Fine size".
ui::Div RowParts::label(std::string_view text) const {
  return ui::div()
      .flex_none()
      .w(78)
      .text_size(11)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(corvelin::to_upper(text)).no_wrap().truncate());
}

ui::Div RowParts::stepper(std::string id, std::string text, bool enabled, Act act) const {
  // The id is copied here and moved only into named_mark at the end, so the element and its mark
  // carry the same id. Moving it earlier would leave the mark with an unspecified string.
  ui::Div button = ui::div()
                       .id(id)
                       .relative()
                       .flex()
                       .flex_none()
                       .items_center()
                       .justify_center()
                       .w(26)
                       .h(26)
                       .rounded(7)
                       .text_size(13)
                       .child(ui::text(std::move(text)));
  // `enabled` picks the look and nothing else: the click handler is attached after this choice,
  // for both outcomes.
  button =
      enabled ? controls::face(std::move(button), controls::ControlKind::secondary)
              : controls::forced(std::move(button), controls::ControlKind::secondary, controls::ControlState::disabled);
  button.on_click(on_editor<ui::ClickEvent>(editor, std::move(act)));
  button.child(named_mark(std::move(id), marks));
  return button;
}

// Monospaced digits keep the width the same while the number of characters stays the same, so the
// button after the read-out does not shift as the value changes.
ui::Div RowParts::readout(std::string text) const {
  return ui::div()
      .flex_none()
      .font_family(std::string(fonts::kMonospaceFamily))
      .text_size(12)
      .text_colour(ui::rgb(0xEDEDED))
      .child(ui::text(std::move(text)).no_wrap());
}

ui::Div RowParts::chip(std::string id, std::string text, bool on, std::optional<Act> act) const {
  // The kit's chip gets no click of its own; the handler is added below so that it goes through
  // the editor's weak handle.
  ui::Div chip = controls::chip(id, std::move(text), on, std::nullopt).relative().h(26).max_w(ui::percent(100));
  if (act) {
    chip.on_click(on_editor<ui::ClickEvent>(editor, std::move(*act)));
  } else {
    chip.opacity(0.45f);
  }
  chip.child(named_mark(std::move(id), marks));
  return chip;
}

ui::Div RowParts::tile(std::string id, std::string caption, bool selected, ui::Div picture, float fraction,
                       std::optional<Act> act) const {
  // The fraction becomes a percentage, 0.31 giving 31 %. Callers leave room for the gaps: three
  // tiles at 31 % take 93 %, so two gaps of 8 fit once the row is about 229 wide; four at 23 %
  // take 92 %, so three gaps fit from 300. In a narrower row the last tile wraps.
  ui::Div tile =
      controls::tile(id, selected, std::nullopt).relative().flex_none().w(ui::percent(fraction * 100)).min_w(0);
  tile.child(std::move(picture));
  tile.child(ui::div()
                 .w_full()
                 .min_w(0)
                 .text_size(11)
                 .text_center()
                 .text_colour(ui::rgb(selected ? 0xEDEDED : 0xD4D4D4))
                 .child(ui::text(std::move(caption)).no_wrap().truncate()));
  if (act) {
    tile.on_click(on_editor<ui::ClickEvent>(editor, std::move(*act)));
  } else {
    tile.opacity(0.45f);
  }
  tile.child(named_mark(std::move(id), marks));
  return tile;
}

// The three parts come back separately, not in a box of their own, so they become siblings in the
// caller's row and take its gap and wrapping. The stem "prompter-scan-opacity" gives
// "prompter-scan-opacity-down" and "prompter-scan-opacity-up", so a stem must be unique within the
// tab.
std::vector<ui::Div> RowParts::stepper_group(const std::string& stem, std::string text, Tweak down, Tweak up) const {
  std::vector<ui::Div> parts;
  parts.push_back(stepper(stem + "-down", "\u2212", true, tweak_act(std::move(down))));
  parts.push_back(readout(std::move(text)));
  parts.push_back(stepper(stem + "-up", "+", true, tweak_act(std::move(up))));
  return parts;
}

ui::Div RowParts::note(std::string text, std::uint32_t colour, std::optional<std::string> id) const {
  ui::Div line =
      ui::div().relative().w_full().text_size(12).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
  if (id) line.child(named_mark(std::move(*id), marks));
  return line;
}

// Named rather than anonymous: the library builds in unity batches, where short helper names could meet.
namespace tab_sections {

ui::Div column() { return ui::div().flex().flex_col().gap(8).w_full().padding_bottom(10); }

// Takes the row by value and hands it back with the parts appended in order, so callers must move
// their row in and assign the result.
ui::Div with(ui::Div row, std::vector<ui::Div> parts) {
  for (ui::Div& part : parts) row.child(std::move(part));
  return row;
}

ui::AnyElement output_section(Editor& e, const RowParts& p) {
  const prompter::PrompterSettings& s = e.prompter.settings;
  const std::vector<prompter::Screen>& screens = e.prompter.screens;
  // Empty when the room is not running, which selects the Off tile; comparing an empty optional
  // with a mode is false, so the other two tiles are then unselected.
  const std::optional<cp::PlaceMode> placed = e.prompter.room.running() ? e.prompter.room.output() : std::nullopt;
  const bool has_target = prompter::target_display(screens, s.pin).has_value();
  ui::Div col = column();

  ui::Div tiles = p.row().gap(8);
  tiles.child(
      p.tile("prompter-out-off", "Off", !placed, prompter_picture(0, 0), 0.31f,
             Act([](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.prompter_set_output(std::nullopt, cx); })));
  tiles.child(p.tile("prompter-out-floating", "Floating", placed == cp::PlaceMode::floating, prompter_picture(1, 0),
                     0.31f, Act([](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
                       ed.prompter_set_output(cp::PlaceMode::floating, cx);
                     })));
  // Stays empty when no target display is found for the current screens and pin, and the tile is
  // then dimmed and has no click.
  std::optional<Act> external;
  if (has_target) {
    external = [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
      ed.prompter_set_output(cp::PlaceMode::external, cx);
    };
  }
  tiles.child(p.tile("prompter-out-external", prompter::external_label(screens, s.pin),
                     placed == cp::PlaceMode::external, prompter_picture(2, 0), 0.31f, std::move(external)));
  col.child(std::move(tiles));

  // The row also appears while a pin is set, whatever the output, so a pinned display can be put
  // back to automatic with the output off.
  if (placed == cp::PlaceMode::external || s.pin) {
    ui::Div row = p.row().child(p.label("Display"));
    row.child(p.chip("prompter-display-auto", "Auto (Elgato)", !s.pin,
                     Act([](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.prompter_pin(std::nullopt, cx); })));
    // A pin that resolves to no listed screen leaves this empty: no display chip is lit, and the
    // automatic chip is unlit as well because a pin is still set.
    const std::optional<std::uint32_t> pinned = s.pin ? s.pin->resolve(screens) : std::nullopt;
    for (const prompter::Screen& screen : screens) {
      // The click runs after this loop has ended, so it captures the id by value and not a
      // reference into the screen list.
      const std::uint32_t id = screen.id;
      row.child(p.chip(fmt::format("prompter-display-{}", id), prompter::display_chip_label(screen.name), pinned == id,
                       Act([id](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.prompter_pin(id, cx); })));
    }
    col.child(std::move(row));
  }
  if (const std::optional<std::string>& error = e.prompter.room.error_line()) {
    col.child(ui::div()
                  .w_full()
                  .padding(8)
                  .rounded(7)
                  .bg(ui::rgb(0x2A1A14))
                  .text_size(12)
                  .text_colour(ui::rgb(0xD9A48F))
                  .child(ui::text(*error)));
  }
  return ui::AnyElement(std::move(col));
}

ui::AnyElement text_section(Editor& e, const RowParts& p) {
  const cp::PrompterLook& look = e.prompter.settings.look;
  ui::Div col = column();
  // The order is also the index given to prompter_picture, whose letters grow from 10 to 19. The
  // names serve as both caption and id, so renaming one changes the id of its mark, such as
  // "prompter-font-Small".
  constexpr std::array<std::pair<const char*, double>, 4> sizes{
      {{"Small", 24}, {"Medium", 32}, {"Large", 44}, {"Huge", 56}}};
  ui::Div size_tiles = p.row().gap(8);
  for (int i = 0; i < 4; ++i) {
    const auto& [name, points] = sizes[static_cast<std::size_t>(i)];
    // Exact comparison works for the presets, as whole numbers of this size have exact
    // floating-point values. A font size that is none of the four leaves the tiles unselected.
    size_tiles.child(p.tile(fmt::format("prompter-font-{}", name), name, look.fontSize == points,
                            prompter_picture(3, i), 0.23f, tweak_act(Tweak{Tweak::FontSize{points}})));
  }
  col.child(std::move(size_tiles));
  col.child(
      p.row()
          .child(p.label("Fine size"))
          .child(p.stepper("prompter-mult-down", "\u2212", look.fontMultiplier > 0.5,
                           tweak_act(Tweak{Tweak::FontScale{-1}})))
          .child(p.readout(prompter::fine_size_text(look)))
          .child(p.stepper("prompter-mult-up", "+", look.fontMultiplier < 3.0, tweak_act(Tweak{Tweak::FontScale{1}}))));
  constexpr std::array<const char*, 4> widths{"Narrow", "Medium", "Wide", "Full"};
  ui::Div width_tiles = p.row().gap(8);
  for (int i = 0; i < 4; ++i) {
    // The loop index is cast straight to the enum and also picks the name and the picture, so the
    // names must stay in the order of the TextWidth values.
    const auto width = static_cast<cp::TextWidth>(i);
    width_tiles.child(p.tile(fmt::format("prompter-width-{}", widths[static_cast<std::size_t>(i)]),
                             widths[static_cast<std::size_t>(i)], look.textWidth == width, prompter_picture(4, i),
                             0.23f, tweak_act(Tweak{Tweak::TextWidth{width}})));
  }
  col.child(std::move(width_tiles));
  col.child(
      p.row()
          .child(p.label("Layout"))
          .child(p.stepper("prompter-margin-down", "\u2212", look.margin > 0, tweak_act(Tweak{Tweak::Margin{-1}})))
          .child(p.readout(fmt::format("margin {}", prompter::percent_text(look.margin))))
          .child(p.stepper("prompter-margin-up", "+", look.margin < 0.4, tweak_act(Tweak{Tweak::Margin{1}})))
          .child(p.chip("prompter-mirror", "Mirror", look.mirror, tweak_act(Tweak{Tweak::Mirror{}}))));
  return ui::AnyElement(std::move(col));
}

ui::AnyElement guides_section(Editor& e, const RowParts& p) {
  const cp::PrompterLook& look = e.prompter.settings.look;
  ui::Div col = column();
  constexpr std::array<const char*, 4> styles{"Line", "Bracket", "Arrow", "Region"};
  ui::Div tiles = p.row().gap(8);
  for (int i = 0; i < 4; ++i) {
    // Names, CueStyle values and the cases in cue_mark are matched by position; reordering one
    // means reordering the others.
    const auto style = static_cast<cp::CueStyle>(i);
    // A tile is lit only while the reading line is on, so switching it off leaves no style
    // selected even though look.cueStyle still holds one.
    tiles.child(p.tile(fmt::format("prompter-cue-{}", styles[static_cast<std::size_t>(i)]),
                       styles[static_cast<std::size_t>(i)], look.cueEnabled && look.cueStyle == style,
                       prompter_picture(5, i), 0.23f, tweak_act(Tweak{Tweak::CueStyle{style}})));
  }
  col.child(std::move(tiles));
  // The up arrow sends -1 and looks enabled above 0.1, the down arrow sends 1 and looks enabled
  // below 0.9. Count down is read from the settings themselves, unlike its neighbours, which come
  // from the look.
  col.child(p.row()
                .child(p.label("Show"))
                .child(p.chip("prompter-cue", "Reading line", look.cueEnabled, tweak_act(Tweak{Tweak::Cue{}})))
                .child(p.stepper("prompter-cuepos-up", "\u2191", look.cuePosition > 0.1,
                                 tweak_act(Tweak{Tweak::CuePosition{-1}})))
                .child(p.stepper("prompter-cuepos-down", "\u2193", look.cuePosition < 0.9,
                                 tweak_act(Tweak{Tweak::CuePosition{1}})))
                .child(p.chip("prompter-clocks", "Stats", look.showClocks, tweak_act(Tweak{Tweak::Clocks{}})))
                .child(p.chip("prompter-progress", "Progress bar", look.showProgressBar,
                              tweak_act(Tweak{Tweak::ProgressBar{}})))
                .child(p.chip("prompter-countdown", "Count down on Play", e.prompter.settings.countdown,
                              tweak_act(Tweak{Tweak::Countdown{}}))));
  return ui::AnyElement(std::move(col));
}

ui::AnyElement effects_section(Editor& e, const RowParts& p) {
  const cp::PrompterLook& look = e.prompter.settings.look;
  ui::Div row = p.row().child(p.label("Effects"));
  row.child(p.chip("prompter-edge", "Edge blur", look.edgeBlurEnabled, tweak_act(Tweak{Tweak::EdgeBlur{}})));
  // The stem repeats the id of the chip before it, yet the ids differ, because the group adds
  // "-down" and "-up". These buttons look enabled whatever the value and whether or not the effect
  // is on.
  row = with(std::move(row),
             p.stepper_group("prompter-edge", fmt::format("height {}", prompter::percent_text(look.edgeBlurHeight)),
                             Tweak{Tweak::EdgeBlurHeight{-1}}, Tweak{Tweak::EdgeBlurHeight{1}}));
  row.child(p.chip("prompter-scan", "Scan lines", look.scanlinesEnabled, tweak_act(Tweak{Tweak::Scanlines{}})));
  row = with(std::move(row), p.stepper_group("prompter-scan-opacity",
                                             fmt::format("opacity {}", prompter::percent_text(look.scanlinesOpacity)),
                                             Tweak{Tweak::ScanlinesOpacity{-1}}, Tweak{Tweak::ScanlinesOpacity{1}}));
  row = with(std::move(row), p.stepper_group("prompter-scan-spacing",
                                             fmt::format("spacing {} px", prompter::whole_text(look.scanlinesSpacing)),
                                             Tweak{Tweak::ScanlinesSpacing{-1}}, Tweak{Tweak::ScanlinesSpacing{1}}));
  return ui::AnyElement(column().child(std::move(row)));
}

}  // namespace tab_sections
}  // namespace prompter_view

std::vector<std::pair<std::string, ui::AnyElement>> Editor::prompter_tab(ui::Window&, ui::Context<Editor>& cx) {
  // Must come before output_section, which reads the list for its target, its label and its chips.
  // A list that has entries is not read again here, while one that stays empty is tried again at
  // the next call; the result is ignored.
  if (prompter.screens.empty()) (void)prompter_read_screens();
  // The handle is weak, so click handlers made from these parts do not keep the editor alive.
  const prompter_view::RowParts parts{cx.weak_entity(), marks};
  std::vector<std::pair<std::string, ui::AnyElement>> out;
  // Each entry pairs a section's title with its content, in the order they are added.
  out.emplace_back("Output", prompter_view::tab_sections::output_section(*this, parts));
  out.emplace_back("Text", prompter_view::tab_sections::text_section(*this, parts));
  out.emplace_back("Guides", prompter_view::tab_sections::guides_section(*this, parts));
  out.emplace_back("Effects", prompter_view::tab_sections::effects_section(*this, parts));
  out.emplace_back("Behind the script", prompter_view::video_behind_section(*this, parts));
  out.emplace_back("Follow my voice", prompter_view::voice_section(*this, parts, cx));
  return out;
}

}  // namespace corvelin::app::editor
