/*
 * Sorts the inspector's flat list of sound rows into a head, one group per voice step and a tail,
 * and decides how each group member is drawn. A row is recognised by the voice control inside its
 * field, or by its label for the EQ fact. The state that step_state reads from a row both opens a
 * group and later tells member_show how much of it to show.
 */
#include "app/editor/sound_view/chain_layout.h"

#include <utility>
#include <variant>

#include "app/inspector/panel.h"
#include "app/inspector/sound_control.h"

namespace corvelin::app::editor::sound_view {

using inspector::Row;
using inspector::voice::VoiceControl;

// The pointer returned points into the field, so it must not outlive it.
const VoiceControl* voice_control(const inspector::Field& field) {
  if (field.word != inspector::Field::Sound) return nullptr;
  const auto* sound = std::get_if<inspector::sound::SoundControl>(&field.payload);
  if (!sound) return nullptr;
  const auto* voice = std::get_if<inspector::sound::SoundControl::Voice>(&sound->value);
  return voice ? &voice->control : nullptr;
}

namespace {

template <class Control>
bool is_control(const inspector::Field& field) {
  const VoiceControl* control = voice_control(field);
  return control && std::holds_alternative<Control>(control->value);
}

}  // namespace

std::optional<std::uint8_t> step_state(const Row& row) {
  if (const auto* segmented = std::get_if<Row::Segmented>(&row.value)) {
    if (!is_control<VoiceControl::DeReverb>(segmented->field) && !is_control<VoiceControl::Denoise>(segmented->field)) {
      return std::nullopt;
    }
    if (segmented->disabled) return kStepUnavailable;
    return segmented->value == "off" ? kStepOff : kStepOn;
  }
  if (const auto* toggle = std::get_if<Row::Toggle>(&row.value)) {
    const VoiceControl* control = voice_control(toggle->field);
    const auto* on = control ? std::get_if<VoiceControl::On>(&control->value) : nullptr;
    if (!on || (on->kind != VoiceStepKind::deEss && on->kind != VoiceStepKind::leveler &&
                on->kind != VoiceStepKind::loudness)) {
      return std::nullopt;
    }
    // Any state other than 1 counts as off.
    return toggle->state == 1 ? kStepOn : kStepOff;
  }
  if (const auto* fact = std::get_if<Row::Fact>(&row.value); fact && fact->label == "EQ") {
    return fact->value == "Off" ? kStepOff : kStepOn;
  }
  return std::nullopt;
}

bool is_scope_row(const Row& row) {
  const auto* toggle = std::get_if<Row::Toggle>(&row.value);
  return toggle && is_control<VoiceControl::JustThisClip>(toggle->field);
}

// Row order decides the grouping: a note, Denoise, a plain row, the EQ fact, a Hold and a toggle
// give a head of one, groups of two and one, and a tail of two. After the first Hold even a step's
// row goes to the tail.
ChainLayout chain_layout(std::vector<RowNotes> rows) {
  ChainLayout layout;
  for (RowNotes& entry : rows) {
    if (!layout.tail.empty() || std::holds_alternative<Row::Hold>(entry.row->value)) {
      layout.tail.push_back(std::move(entry));
    } else if (const std::optional<std::uint8_t> state = step_state(*entry.row)) {
      layout.groups.push_back(StepGroup{*state, {}});
      layout.groups.back().members.push_back(std::move(entry));
    } else if (layout.groups.empty()) {
      layout.head.push_back(std::move(entry));
    } else {
      layout.groups.back().members.push_back(std::move(entry));
    }
  }
  return layout;
}

// Index 0, the row that opened the group, shows in every state. When the step is off or
// unavailable, the others hide except notes and the EQ chips.
MemberShow member_show(const Row& row, std::size_t index, std::uint8_t state) {
  const bool shown_whole = index == 0 || state == kStepOn;
  if (const auto* chips = std::get_if<Row::Chips>(&row.value)) {
    return shown_whole || is_control<VoiceControl::Eq>(chips->field) ? MemberShow::row : MemberShow::hidden;
  }
  if (shown_whole) return std::holds_alternative<Row::Fact>(row.value) ? MemberShow::fact_line : MemberShow::row;
  return std::holds_alternative<Row::Note>(row.value) ? MemberShow::row : MemberShow::hidden;
}

}  // namespace corvelin::app::editor::sound_view
