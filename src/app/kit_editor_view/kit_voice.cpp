// The Voice section: whether the kit sets the voice chain of its projects and, when it does, which one:
// the outside clean-up, De-reverb and Denoise by amount, De-ess and Leveler with their sliders, the EQ
// preset and the loudness target, closed by the chain in words.

#include <array>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "core/json/enum_words.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using kit_editor::VoiceChoice;
using kit_editor_view::row_label;
using kit_editor_view::small_label;
using Cx = ui::Context<Editor>;

std::size_t index_of(VoiceStepKind kind) { return static_cast<std::size_t>(kind); }

ui::Div voice_row(std::string label, ui::AnyElement control) {
  return ui::div().flex().flex_row().items_center().gap(10).padding_y(2).child(row_label(std::move(label))).child(
      std::move(control));
}

// A segmented control of the choices, one segment recorded under "{prefix}-{value}" each.
template <std::size_t N>
ui::AnyElement segments(Editor& e, const std::array<VoiceChoice, N>& choices, std::string_view prefix,
                        std::string_view selected, std::function<void(kit_editor::KitEditor&, std::string_view)> pick,
                        Cx& cx) {
  ui::Div track = controls::track_of(true);
  for (const VoiceChoice& choice : choices) {
    const std::string id = fmt::format("{}-{}", prefix, choice.value);
    ui::Div item = controls::track_item(ui::ElementId(id), true, std::string(choice.text), choice.value == selected,
                                        std::nullopt);
    item.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [pick, value = choice.value](Editor& ed, ui::Window&,
                                                                                             Cx& c) {
      if (ed.brands.sheet) pick(*ed.brands.sheet, value);
      c.notify();
    }));
    track.child(std::move(item).relative().child(named_mark(id, e.marks)));
  }
  return ui::AnyElement(std::move(track));
}

// A switch that flips only the step's "enabled".
ui::AnyElement step_switch(Editor& e, VoiceStepKind kind, bool on, Cx& cx) {
  return e.kit_switch(fmt::format("kit-voice-{}", word_of(kind)), on,
                      [kind](Editor& ed, bool was_on) {
                        if (!ed.brands.sheet) return;
                        voice_chain::StepPatch patch;
                        patch.enabled = !was_on;
                        ed.brands.sheet->patch_voice(index_of(kind), patch);
                      },
                      cx);
}

}  // namespace

ui::AnyElement Editor::kit_voice(const kit_editor::KitEditor& sheet, ui::Window&, ui::Context<Editor>& cx) {
  ui::Div column = ui::div().flex().flex_col().gap(6);
  if (!brands.sheet) return ui::AnyElement(std::move(column));
  const kit_editor::VoiceSetting setting = sheet.voice();
  column.child(voice_row("Kit sets the chain", kit_switch("kit-voice-on", setting.has_value(),
                                                          [](Editor& ed, bool was_on) {
                                                            if (ed.brands.sheet) ed.brands.sheet->set_voice_on(!was_on);
                                                          },
                                                          cx)));
  if (!setting) {
    column.child(small_label("Off: applying this kit leaves each project's voice chains as they are."));
    return ui::AnyElement(std::move(column));
  }

  column.child(voice_row("Auphonic", segments(*this, kit_editor::kAuphonicChoices, "kit-voice-auphonic",
                                              kit_editor::auphonic_choice(setting),
                                              [](kit_editor::KitEditor& kit, std::string_view value) {
                                                kit.set_auphonic(value);
                                              },
                                              cx)));
  column.child(small_label("On a project made from the kit, Auphonic still asks before its first upload. It replaces "
                           "De-reverb and Denoise while on."));
  struct Row {
    VoiceStepKind kind;
    const char* label;
    const char* word;  // of the element ids
  };
  for (const Row& row : {Row{VoiceStepKind::deReverb, "De-reverb", "dereverb"}, Row{VoiceStepKind::denoise, "Denoise", "denoise"}}) {
    const VoiceStepKind kind = row.kind;
    column.child(voice_row(row.label, segments(*this, kit_editor::kAmountChoices, fmt::format("kit-voice-{}", row.word),
                                           kit_editor::amount_choice(setting, kind),
                                           [kind](kit_editor::KitEditor& kit, std::string_view value) {
                                             kit.set_auto_step(index_of(kind), value);
                                           },
                                           cx)));
  }
  for (const Row& row : {Row{VoiceStepKind::deEss, "De-ess", ""}, Row{VoiceStepKind::leveler, "Leveler", ""}}) {
    const VoiceStepKind kind = row.kind;
    const VoiceStep* step = kit_editor::voice_step(setting, kind);
    column.child(voice_row(row.label, step_switch(*this, kind, step != nullptr, cx)));
    if (!step) continue;
    column.child(voice_amount(kind, *step, cx));
    if (kind == VoiceStepKind::leveler) column.child(voice_target(kind, "Aims at", *step, "dB", cx));
  }

  ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(6);
  const std::string eq = kit_editor::eq_choice(setting);
  for (const VoiceChoice& choice : kit_editor::kEqChoices) {
    chips.child(kit_chip(std::string(choice.text), fmt::format("kit-voice-eq-{}", choice.value), choice.value == eq,
                         [value = std::string(choice.value)](Editor& ed) {
                           if (ed.brands.sheet) ed.brands.sheet->set_eq(value);
                         },
                         cx));
  }
  column.child(voice_row("EQ", ui::AnyElement(std::move(chips))));
  if (const VoiceStep* step = kit_editor::voice_step(setting, VoiceStepKind::eq)) {
    column.child(voice_amount(VoiceStepKind::eq, *step, cx));
  }

  const VoiceStep* loudness = kit_editor::voice_step(setting, VoiceStepKind::loudness);
  column.child(voice_row("Loudness", step_switch(*this, VoiceStepKind::loudness, loudness != nullptr, cx)));
  if (loudness) column.child(voice_target(VoiceStepKind::loudness, "Target", *loudness, "LUFS", cx));

  column.child(small_label(kit_editor::voice_closing(*setting)));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::editor
