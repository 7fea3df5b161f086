// The Voice section: whether the kit sets the voice chain of its projects and, when it does, which one:
// the outside clean-up, De-reverb and Denoise by amount, De-ess and Leveler with their sliders, the EQ
// preset and the loudness target, closed by the chain in words.

#include <array>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/controls/named_mark.h"
#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/json/enum_words.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

using kit_editor::VoiceChoice;

// The kit editor's patch_voice and set_auto_step take a step by number, and that number is the
// enum's own value, so reordering VoiceStepKind changes which index both calls receive.
std::size_t index_of(VoiceStepKind kind) { return static_cast<std::size_t>(kind); }

ui::Div voice_row(std::string label, ui::AnyElement control) {
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(10)
      .padding_y(2)
      .child(row_label(std::move(label)))
      .child(std::move(control));
}

// A segmented control of the choices, one segment recorded under "{prefix}-{value}" each.
template <std::size_t N>
ui::AnyElement segments(const std::array<VoiceChoice, N>& choices, std::string_view prefix, std::string_view selected,
                        std::function<void(kit_editor::KitEditor&, std::string_view)> pick, KitEditorHost& host) {
  ui::Div track = controls::track_of(true);
  for (const VoiceChoice& choice : choices) {
    const std::string id = fmt::format("{}-{}", prefix, choice.value);
    ui::Div item =
        controls::track_item(ui::ElementId(id), true, std::string(choice.text), choice.value == selected, std::nullopt);
    // The click comes after this function has returned, so each segment's handler holds its own
    // copy of pick and of its value. It doesn't capture host; it is handed the view and a host
    // when it runs.
    item.on_click(
        host.reach().on<ui::ClickEvent>([pick, value = choice.value](KitEditorView& v, ui::Window&, KitEditorHost& h) {
          // The kit editor may have closed between the drawing and the click, so the handler looks
          // at brands.sheet afresh and drops the pick when there is none.
          if (v.brands.sheet) pick(*v.brands.sheet, value);
          h.notify();
        }));
    track.child(std::move(item).relative().child(controls::named_mark(id, host.marks())));
  }
  return ui::AnyElement(std::move(track));
}

// A switch that flips only the step's "enabled".
ui::AnyElement step_switch(KitEditorView& e, VoiceStepKind kind, bool on, KitEditorHost& host) {
  return e.kit_switch(
      fmt::format("kit-voice-{}", word_of(kind)), on,
      [kind](KitEditorView& v, bool was_on) {
        if (!v.brands.sheet) return;
        voice_chain::StepPatch patch;
        // The bool is taken as the state the switch showed before the click, so the step gets its
        // opposite: shown on, was_on is true and enabled becomes false.
        patch.enabled = !was_on;
        v.brands.sheet->patch_voice(index_of(kind), patch);
      },
      host);
}

}  // namespace

// Everything drawn here is read from the sheet argument, while the handlers write to brands.sheet.
// A change therefore shows at the next drawing, not in the column being built.
ui::AnyElement KitEditorView::kit_voice(const kit_editor::KitEditor& sheet, ui::Window&, KitEditorHost& host) {
  ui::Div column = ui::div().flex().flex_col().gap(6);
  if (!brands.sheet) return ui::AnyElement(std::move(column));
  const kit_editor::VoiceSetting setting = sheet.voice();
  column.child(voice_row("Kit sets the chain", kit_switch(
                                                   "kit-voice-on", setting.has_value(),
                                                   [](KitEditorView& v, bool was_on) {
                                                     if (v.brands.sheet) v.brands.sheet->set_voice_on(!was_on);
                                                   },
                                                   host)));
  // An absent setting means the kit leaves the chain alone, so no step controls are drawn. This
  // return is also what lets the closing line dereference setting without a check.
  if (!setting) {
    column.child(small_label("Off: applying this kit leaves each project's voice chains as they are."));
    return ui::AnyElement(std::move(column));
  }

  column.child(voice_row(
      "Auphonic", segments(
                      kit_editor::kAuphonicChoices, "kit-voice-auphonic", kit_editor::auphonic_choice(setting),
                      [](kit_editor::KitEditor& kit, std::string_view value) { kit.set_auphonic(value); }, host)));
  column.child(
      small_label("On a project made from the kit, Auphonic still asks before its first upload. It replaces "
                  "De-reverb and Denoise while on."));
  // The word is read only by the first loop, where "dereverb" gives segment ids starting
  // "kit-voice-dereverb-". The second loop's rows leave it empty because step_switch makes its id
  // from word_of(kind).
  struct Row {
    VoiceStepKind kind;
    const char* label;
    const char* word;  // of the element ids
  };
  for (const Row& row :
       {Row{VoiceStepKind::deReverb, "De-reverb", "dereverb"}, Row{VoiceStepKind::denoise, "Denoise", "denoise"}}) {
    // Copied out of the row so the handler can hold it by value; the rows are temporaries that end
    // with the loop.
    const VoiceStepKind kind = row.kind;
    column.child(voice_row(
        row.label,
        segments(
            kit_editor::kAmountChoices, fmt::format("kit-voice-{}", row.word), kit_editor::amount_choice(setting, kind),
            [kind](kit_editor::KitEditor& kit, std::string_view value) { kit.set_auto_step(index_of(kind), value); },
            host)));
  }
  for (const Row& row : {Row{VoiceStepKind::deEss, "De-ess", ""}, Row{VoiceStepKind::leveler, "Leveler", ""}}) {
    const VoiceStepKind kind = row.kind;
    // A null step is how a switched-off step reads here. It sets the switch's state, and then
    // skips the bars, which need a step to take their values from.
    const VoiceStep* step = kit_editor::voice_step(setting, kind);
    column.child(voice_row(row.label, step_switch(*this, kind, step != nullptr, host)));
    if (!step) continue;
    column.child(voice_amount(kind, *step, host));
    // Leveler alone of these two has a second bar, its aim in dB; De-ess has only its amount.
    if (kind == VoiceStepKind::leveler) column.child(voice_target(kind, "Aims at", *step, "dB", host));
  }

  ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(6);
  const std::string eq = kit_editor::eq_choice(setting);
  for (const VoiceChoice& choice : kit_editor::kEqChoices) {
    // Unlike the segments above, the EQ presets are chips in a wrapping row, and each handler owns
    // its value as a string, so it doesn't depend on this loop's data when clicked.
    chips.child(kit_chip(
        std::string(choice.text), fmt::format("kit-voice-eq-{}", choice.value), choice.value == eq,
        [value = std::string(choice.value)](KitEditorView& v) {
          if (v.brands.sheet) v.brands.sheet->set_eq(value);
        },
        host));
  }
  column.child(voice_row("EQ", ui::AnyElement(std::move(chips))));
  // The EQ has no switch of its own: the amount bar appears when the setting holds an EQ step and
  // is left out otherwise, whatever chip is lit.
  if (const VoiceStep* step = kit_editor::voice_step(setting, VoiceStepKind::eq)) {
    column.child(voice_amount(VoiceStepKind::eq, *step, host));
  }

  const VoiceStep* loudness = kit_editor::voice_step(setting, VoiceStepKind::loudness);
  column.child(voice_row("Loudness", step_switch(*this, VoiceStepKind::loudness, loudness != nullptr, host)));
  // Loudness has a target in LUFS and no amount bar, and the target goes away with the step when
  // the switch is off.
  if (loudness) column.child(voice_target(VoiceStepKind::loudness, "Target", *loudness, "LUFS", host));

  column.child(small_label(kit_editor::voice_closing(*setting)));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
