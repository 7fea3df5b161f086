#pragma once
// What the Online tab's views share: its grey note row, the clipboard the credits copy writes to (tests hand
// their own), and the run of one background step whose answer is applied on the main thread.

#include <memory>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class Clipboard;
}

namespace corvelin::app::library_online_view {

// One note row of the tab: 11.5 px grey text with 4 px above and below.
ui::Div note_line(std::string text);

// Opens an address from a provider's answer in the desktop's browser: http and https only, anything else is
// refused with one log line.
void open_page(editor::Editor& e, const std::string& address);

// The clipboard of the credits copy; none set: the desktop's, when there is a display to hold it.
void set_credits_clipboard(std::shared_ptr<ui::Clipboard> clipboard);
ui::Clipboard* credits_clipboard();

// The coroutine behind `run_step`; its inputs are its own, by value, for as long as it runs.
template <class Work, class Apply>
ui::Task<void> step_task(ui::WeakEntity<editor::Editor> weak, ui::App& app, Work work, Apply apply) {
  // Named before it is awaited (see builds.cpp).
  auto job = app.background().spawn(std::move(work));
  auto answer = co_await std::move(job);
  (void)weak.update([&](editor::Editor& e, ui::Context<editor::Editor>& c) { apply(e, std::move(answer), c); });
}

// Runs `work` on the background executor and hands its answer to `apply` on the main thread; a gone
// editor drops it. `apply` redraws when the answer changed something.
template <class Work, class Apply>
void run_step(ui::Context<editor::Editor>& cx, Work work, Apply apply) {
  cx.spawn([work = std::move(work), apply = std::move(apply)](ui::WeakEntity<editor::Editor> weak,
                                                              ui::App& app) mutable {
      return step_task(std::move(weak), app, std::move(work), std::move(apply));
    }).detach();
}

}  // namespace corvelin::app::library_online_view
