/*
 * Pairs rows with the notes that follow them in one pass, joins notes into a tip's text and names
 * a row by its field or label.
 */
#include "app/editor/sound_view/row_notes.h"

#include <variant>

#include "app/inspector/panel.h"
#include "core/text/ascii_text.h"

namespace corvelin::app::editor::sound_view {

using inspector::Row;

std::vector<RowNotes> with_notes(const std::vector<Row>& rows) {
  std::vector<RowNotes> out;
  out.reserve(rows.size());
  for (const Row& row : rows) {
    const auto* note = std::get_if<Row::Note>(&row.value);
    // The last check stops a note from collecting others, so a run of notes at the start becomes
    // separate entries.
    if (note && !note->shown && !out.empty() && !std::holds_alternative<Row::Note>(out.back().row->value)) {
      out.back().notes.push_back(note->text);
    } else {
      // Points into the caller's vector, which must not be changed or destroyed while the entries
      // are in use.
      out.push_back(RowNotes{&row, {}});
    }
  }
  return out;
}

std::string notes_text(const std::vector<std::string>& notes) {
  std::string out;
  for (const std::string& note : notes) {
    if (!out.empty()) out.push_back('\n');
    out += note;
  }
  return out;
}

std::string row_key(const Row& row) {
  return std::visit(
      [](const auto& r) -> std::string {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Row::Slider>) {
          return r.slider.field.id();
        } else if constexpr (std::is_same_v<R, Row::Fact>) {
          // A fact is keyed by its label, so "EQ" gives "eq".
          return ascii_lowered(r.label);
        } else if constexpr (requires { r.field; }) {
          return r.field.id();
        } else {
          return "row";
        }
      },
      row.value);
}

}  // namespace corvelin::app::editor::sound_view
