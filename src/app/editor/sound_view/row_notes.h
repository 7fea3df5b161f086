#pragma once
// The sound panel's rows with the notes that explain them: a note row directly under a control row is
// shown as that control's information tip instead of a line of its own, unless it is to be shown. And the
// key a row's tip is named by.

#include <string>
#include <vector>

namespace corvelin::app::inspector {
struct Row;
}

namespace corvelin::app::editor::sound_view {

struct RowNotes {
  const inspector::Row* row = nullptr;  // borrowed from the card, which outlives the frame's layout
  std::vector<std::string> notes;       // the texts of the note rows that followed it
};

// Each row with the texts of the note rows directly after it. A note that opens the list, follows a note
// standing alone or is to be shown is an entry of its own.
std::vector<RowNotes> with_notes(const std::vector<inspector::Row>& rows);

// The notes as one tip's text, a line each.
std::string notes_text(const std::vector<std::string>& notes);

// The field's id for a row that changes a field, the lowercased label of a fact, else "row".
std::string row_key(const inspector::Row& row);

}  // namespace corvelin::app::editor::sound_view
