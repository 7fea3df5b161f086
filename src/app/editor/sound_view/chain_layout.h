#pragma once
// The voice card drawn as a chain: its rows (with their notes) split into the head before any step, one
// group per processing step, and the tail from the Before button on. Rebuilt on every frame from the rows
// the voice card reader made; what each member of a group shows is decided here too, so the view only
// draws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/sound_view/row_notes.h"

namespace corvelin::app::inspector {
struct Field;
namespace voice {
struct VoiceControl;
}
}  // namespace corvelin::app::inspector

namespace corvelin::app::editor::sound_view {

// A step's state, the node's look: on, off, or not available here.
inline constexpr std::uint8_t kStepOn = 0;
inline constexpr std::uint8_t kStepOff = 1;
inline constexpr std::uint8_t kStepUnavailable = 2;

struct StepGroup {
  std::uint8_t state = kStepOn;
  std::vector<RowNotes> members;  // the step's own row first
};

struct ChainLayout {
  std::vector<RowNotes> head;
  std::vector<StepGroup> groups;
  std::vector<RowNotes> tail;  // the first Hold row and every row after it
};

// The voice control a sound field changes; null for any other field.
const inspector::voice::VoiceControl* voice_control(const inspector::Field& field);

// The state of the step a row opens: a de-reverb or denoise choice (unavailable when disabled, off when
// its choice is exactly "off"), the switch of a de-ess, leveller or loudness step (mixed counts as off), or
// the fact labelled "EQ" (off when it reads exactly "Off"); none for any other row.
std::optional<std::uint8_t> step_state(const inspector::Row& row);

// Whether the row is the "This clip" switch drawn as the card's scope switch.
bool is_scope_row(const inspector::Row& row);

ChainLayout chain_layout(std::vector<RowNotes> rows);

// How member `index` of a group in `state` is drawn: by the sound row view, as the EQ step's fact line, or
// not at all (an off step shows only its own row, its notes and the EQ tiles).
enum class MemberShow : std::uint8_t { row, fact_line, hidden };
MemberShow member_show(const inspector::Row& row, std::size_t index, std::uint8_t state);

}  // namespace corvelin::app::editor::sound_view
