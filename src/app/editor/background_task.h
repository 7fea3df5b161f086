#pragma once
// One piece of work off the UI thread for the editor: the work runs on the background executor, then its
// result goes to `done(editor, result, context)` in an update of the editor; nothing when the editor is
// gone by then. Whoever starts it captures what it needs by value (a shared snapshot, copies of ids), never
// a local of the starting frame.

#include <utility>

#include "app/editor/editor.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

template <class Work, class Done>
ui::Task<void> in_background(ui::WeakEntity<Editor> weak, ui::App& app, Work work, Done done) {
  // Named before it is awaited: GCC 12 destroys a lambda with captures made inside the await twice.
  auto job = app.background().spawn(std::move(work));
  auto result = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { done(e, std::move(result), cx); });
}

template <class Work, class Done>
void start_in_background(ui::Context<Editor>& cx, Work work, Done done) {
  cx.spawn([work = std::move(work), done = std::move(done)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return in_background(std::move(weak), app, std::move(work), std::move(done));
    }).detach();
}

}  // namespace corvelin::app::editor
