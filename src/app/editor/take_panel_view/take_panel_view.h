#pragma once
// The floating take panel's window view: one row with a grip, Record / Cancel / Stop, Pause, Marker, the take
// clock with its live dot, Room and Close. It holds only a weak handle to the editor, so the two windows never
// keep each other alive, and takes a new model only when it differs from the one it shows.

#include <memory>

#include "app/drive/named_marks.h"
#include "app/take_panel/take_panel.h"
#include "ui/core/entity.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

class TakePanel {
 public:
  TakePanel(take_panel::View view, ui::WeakEntity<Editor> editor, std::shared_ptr<drive::NamedMarks> marks)
      : view_(std::move(view)), editor_(std::move(editor)), marks_(std::move(marks)) {}

  ui::AnyElement render(ui::Window& window, ui::Context<TakePanel>& cx);
  // Takes `view` and redraws when it differs from the one shown; whether it did.
  bool take(take_panel::View view, ui::Context<TakePanel>& cx);
  const take_panel::View& view() const { return view_; }

 private:
  take_panel::View view_;
  ui::WeakEntity<Editor> editor_;
  std::shared_ptr<drive::NamedMarks> marks_;
};

// Two views the panel draws alike: the same live flag, clock text, and faces.
bool same_view(const take_panel::View& a, const take_panel::View& b);

}  // namespace corvelin::app::editor
