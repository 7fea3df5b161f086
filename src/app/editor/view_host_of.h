#pragma once
// The editor's side of a view's host: `reach_of<Impl>(cx, member)` is the `ViewReach` a view's listeners and
// tasks keep, where `Impl` (a class of the editor's, made from the editor and its context for one update)
// implements the view's `Host` and `member` picks the view out of the editor.

#include <utility>

#include "app/controls/view_reach.h"
#include "app/editor/editor.h"

namespace corvelin::app::editor {

template <class Impl, class View, class Host>
controls::ViewReach<View, Host> reach_of(ui::WeakEntity<Editor> editor, View Editor::*member) {
  using Step = typename controls::ViewReach<View, Host>::Step;
  return controls::ViewReach<View, Host>([editor = std::move(editor), member](const Step& f) {
    return editor
        .update([&](Editor& e, ui::Context<Editor>& cx) {
          Impl host(e, cx);
          f(e.*member, host);
        })
        .has_value();
  });
}

// The part every host shares: the view itself, the app, the editor's redraw and the reach back. `Impl` derives
// from it and adds what its view's `Host` asks of the editor.
template <class Impl, class Host, class View, View Editor::*Member>
class EditorViewHost : public Host {
 public:
  EditorViewHost(Editor& editor, ui::Context<Editor>& cx) : editor_(editor), cx_(cx) {}
  ui::App& app() override { return cx_.app(); }
  void notify() override { cx_.notify(); }
  controls::ViewReach<View, Host> reach() override { return reach_of<Impl, View, Host>(cx_.weak_entity(), Member); }
  View& view() { return editor_.*Member; }

 protected:
  Editor& editor_;
  ui::Context<Editor>& cx_;
};

}  // namespace corvelin::app::editor
