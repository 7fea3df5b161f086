// The Captions, Motion and Delivery sections of the kit sheet. Captions: whether the kit sets its
// projects' caption style, and its preset, size and place. Motion: the speed and easing of graphics that
// follow the kit, with Replay for the preview's title. Delivery: the kit's export presets and the person's
// own to add. Every control changes the open kit editor and redraws; nothing is saved before Save.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/kits/kit_edit_files.h"
#include "app/controls/buttons.h"
#include "app/inspector/read/caption_cards.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_section_parts.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

// `key` is the word stored in the kit's `motion.ease` token and compared with it; `label` is only
// shown. Changing a key would leave kits that hold the old word with no chip selected.
struct EaseChoice {
  const char* key;
  const char* label;
};
constexpr EaseChoice kEaseChoices[] = {
    {"easeInOut", "Ease in and out"}, {"easeOut", "Ease out"}, {"easeIn", "Ease in"}, {"linear", "Linear"}};

// Puts a plain function into the shared, immutable form that `kit_bar` takes, so a drag can hold
// on to it after the row that made it is gone.
kit_editor::BarSetter kit_setter(std::function<void(kit_editor::KitEditor&, double)> f) {
  return std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(std::move(f));
}

}  // namespace

// An empty optional means the kit leaves captions alone, and then only the switch and a note are
// built. The callbacks look the sheet up again through the view instead of capturing `sheet`,
// because it may have closed by the time of a click.
ui::AnyElement KitEditorView::kit_captions_section(const kit_editor::KitEditor& sheet, ui::Window&,
                                                   KitEditorHost& host) {
  const std::optional<KitCaptionStyle> captions = sheet.captions();
  ui::Div column = ui::div().flex().flex_col().gap(10);
  // The switch passes back the state it was drawn with, so the callback negates it: a switch drawn
  // on sends false.
  column.child(kit_row("Kit sets captions")
                   .child(kit_switch(
                       "kit-captions-on", captions.has_value(),
                       [](KitEditorView& v, bool was_on) {
                         if (v.brands.sheet) v.brands.sheet->set_captions_on(!was_on);
                       },
                       host)));
  // Returning here is what makes the later `captions->` reads valid.
  if (!captions) {
    column.child(small_label("Off: a project keeps its own caption style when this kit is applied."));
    return ui::AnyElement(std::move(column));
  }
  ui::Div presets = kit_row("Preset");
  for (const inspector::Choice& preset : inspector::read::caption_presets()) {
    presets.child(kit_chip(
        preset.label, fmt::format("kit-caption-{}", preset.key), preset.key == captions->preset,
        [key = preset.key](KitEditorView& v) {
          if (v.brands.sheet) v.brands.sheet->set_caption_preset(key);
        },
        host));
  }
  column.child(std::move(presets));
  column.child(kit_bar("caption-size", "Size", kit_editor::times_text(captions->fontScale),
                       kit_setter([](kit_editor::KitEditor& k, double v) { k.set_caption_size(v); }),
                       captions->fontScale, 0.5, 2.0, host));
  // The range stops short of both edges of the frame. A position of 0.8 puts the knob at 0.7 /
  // 0.85, about 82% along the track.
  column.child(kit_bar("caption-position", "Position", kit_editor::position_text(captions->verticalPosition),
                       kit_setter([](kit_editor::KitEditor& k, double v) { k.set_caption_position(v); }),
                       captions->verticalPosition, 0.1, 0.95, host));
  return ui::AnyElement(std::move(column));
}

ui::AnyElement KitEditorView::kit_motion_section(const kit_editor::KitEditor& sheet, ui::Window&, KitEditorHost& host) {
  const KitDraft draft = sheet.current();
  const std::string speed_text = kit_editor::token_text(draft.tokens, "motion.speed");
  const std::string ease = kit_editor::token_text(draft.tokens, "motion.ease");
  // The token is stored as text, so the bar works on a number read from it while the hint at the
  // end shows the text itself.
  const double speed = kit_editor::motion_speed(speed_text);
  ui::Div column = ui::div().flex().flex_col().gap(10);
  // A drag writes the speed back with two decimals, so 1.333 is stored as "1.33" and the next
  // build places the knob from that.
  column.child(kit_bar("speed", "Speed", kit_editor::times_text(speed),
                       kit_setter([](kit_editor::KitEditor& k, double v) {
                         (void)k.set_token("motion.speed", fmt::format("{:.2f}", v));
                       }),
                       speed, 0.5, 2.0, host));
  ui::Div eases = kit_row("Ease");
  // The chip whose key equals the stored word is selected; if the token holds some other word,
  // none is.
  for (const EaseChoice& choice : kEaseChoices) {
    eases.child(kit_chip(
        choice.label, fmt::format("kit-ease-{}", choice.key), ease == choice.key,
        [key = std::string(choice.key)](KitEditorView& v) {
          if (v.brands.sheet) (void)v.brands.sheet->set_token("motion.ease", key);
        },
        host));
  }
  column.child(std::move(eases));
  // Built directly instead of through `kit_button`, whose callback receives only the view: this
  // one needs the host to read the clock. The driver's mark therefore has to be added separately
  // with `kit_marked`.
  ui::Div replay = controls::secondary_button("kit-replay", "▶ Replay", std::nullopt);
  replay.on_click(host.reach().on<ui::ClickEvent>([](KitEditorView& v, ui::Window&, KitEditorHost& h) {
    // The dispatcher's clock, which tests move by hand, is the one the preview reads.
    v.brands.motion_started = h.app().dispatcher().now();
    // The start time alone says when the title began; the count also changes on each press, even
    // if two presses read the same time.
    if (v.brands.sheet) ++v.brands.sheet->motion_replays;
    h.notify();
  }));
  column.child(ui::div().flex().child(kit_marked(host, std::move(replay), "kit-replay")));
  column.child(
      small_label(fmt::format("How graphics move in and out, for the ones that read {} and {}. Replay plays "
                              "the preview's title in.",
                              speed_text, ease)));
  return ui::AnyElement(std::move(column));
}

ui::AnyElement KitEditorView::kit_delivery_section(const kit_editor::KitEditor& sheet, ui::Window&,
                                                   KitEditorHost& host) {
  ui::Div column = ui::div().flex().flex_col().gap(10);
  column.child(group_head("In the kit"));
  const std::vector<Json> presets = sheet.presets();
  // Each Remove button holds its row's position, which is right only for the list as drawn. With
  // three presets, removing row 1 makes the old row 2 the new row 1; the redraw after the click
  // rebuilds the buttons with the new positions.
  for (std::size_t i = 0; i < presets.size(); ++i) {
    column.child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(ui::div().flex_1().min_w(0).child(
                ui::text(kits::preset_name(presets[i])).text_size(12).text_colour(ui::rgb(0xEDEDED)).truncate()))
            .child(kit_button(
                "Remove", fmt::format("kit-preset-remove-{}", i),
                [i](KitEditorView& v) {
                  if (v.brands.sheet) v.brands.sheet->remove_preset(i);
                },
                host)));
  }
  if (presets.empty())
    column.child(small_label("None: the Export sheet shows the built-in and your own presets as usual."));
  column.child(group_head("Your presets"));
  // Asked for again on each build, so a preset saved elsewhere can appear the next time the
  // section is drawn.
  const std::vector<Json> own = kits::own_presets();
  if (own.empty()) {
    column.child(small_label("You have no presets of your own yet: save one in the Export sheet, then add it here."));
  } else {
    ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(6);
    // Unlike Remove, each chip carries a copy of its preset, so a click adds what the chip showed
    // even if the list has changed since. The index serves only to give each chip its own id.
    for (std::size_t j = 0; j < own.size(); ++j) {
      chips.child(kit_chip(
          fmt::format("+ {}", kits::preset_name(own[j])), fmt::format("kit-preset-add-{}", j), false,
          [preset = own[j]](KitEditorView& v) {
            if (v.brands.sheet) v.brands.sheet->add_preset(preset);
          },
          host));
    }
    column.child(std::move(chips));
  }
  column.child(small_label("The Export sheet lists the kit's presets under \"From kit\" on a project on this kit."));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
