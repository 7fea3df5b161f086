#pragma once
// What the Online tab's views share: its grey note row, the opening of a provider's page, the clipboard the
// credits copy writes to (tests hand their own), and the run of one background step whose answer lands on the
// main thread.

#include <memory>
#include <string>
#include <utility>

#include "app/library_view/library_host.h"
#include "app/library_view/view_task.h"
#include "ui/core/app.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class Clipboard;
}

namespace corvelin::app::library_online_view {

// One note row of the tab: 11.5 px grey text with 4 px above and below.
ui::Div note_line(std::string text);

// Opens an address from a provider's answer in the desktop's browser: http and https only, anything else is
// refused with one log line.
void open_page(library_view::LibraryHost& host, const std::string& address);

// The clipboard of the credits copy; none set: the desktop's, when there is a display to hold it.
void set_credits_clipboard(std::shared_ptr<ui::Clipboard> clipboard);
ui::Clipboard* credits_clipboard();

// The coroutine behind `run_step`: `land(g)` runs g(holder, context) on the main thread, or not at all once
// the holder is gone; its inputs are its own, by value, for as long as it runs.
template <class Land, class Work, class Apply>
ui::Task<void> step_task(Land land, ui::App& app, Work work, Apply apply) {
  // Named before it is awaited (see builds.cpp).
  auto job = app.background().spawn(std::move(work));
  auto answer = co_await std::move(job);
  land([&](auto& holder, auto& context) { apply(holder, std::move(answer), context); });
}

// Runs `work` on the background executor and hands its answer to `apply(view, answer, host)` on the main
// thread; a gone editor drops it. `apply` redraws when the answer changed something.
template <class Work, class Apply>
void run_step(library_view::LibraryHost& host, Work work, Apply apply) {
  library_view::spawn(
      host, [work = std::move(work), apply = std::move(apply)](library_view::LibraryReach reach, ui::App& app) mutable {
        const auto land = [reach](auto&& g) {
          (void)reach.update([&](library_view::LibraryView& view, library_view::LibraryHost& h) { g(view, h); });
        };
        return step_task(land, app, std::move(work), std::move(apply));
      });
}

}  // namespace corvelin::app::library_online_view
