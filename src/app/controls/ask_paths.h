#pragma once
// Asking the person for files or folders from a view: the desktop's panel (or a test's) opens over the window,
// and the paths chosen land in a fresh update of the view's holder. A cancel, a failure or an empty choice
// lands nothing, and so does an answer that comes after the holder has gone.

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/controls/view_reach.h"
#include "app/controls/view_tasks.h"
#include "ui/core/app.h"
#include "ui/desktop/path_prompt.h"
#include "ui/window/window_list.h"

namespace corvelin::app::controls {

template <class View, class Host, class Done>
ui::Task<void> paths_chosen(ViewReach<View, Host> reach, std::shared_ptr<ui::PathPrompt> prompt,
                            ui::WindowHandle window, ui::PathPromptOptions options, Done done) {
  auto answer = co_await prompt->prompt_for_paths(window.get(), options);
  if (!answer || !*answer || (*answer)->empty()) co_return;
  std::vector<std::filesystem::path> paths = std::move(**answer);
  (void)reach.update([&](View& view, Host& host) { done(view, std::move(paths), host); });
}

// Opens the prompt over `window` and runs `done(view, paths, host)` with the paths chosen.
template <class View, class Host, class Done>
void ask_paths(ViewHost<View, Host>& host, std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window,
               ui::PathPromptOptions options, Done done) {
  controls::spawn(host, [prompt = std::move(prompt), window = std::move(window), options = std::move(options),
                         done = std::move(done)](ViewReach<View, Host> reach, ui::App&) mutable {
    return controls::paths_chosen(std::move(reach), std::move(prompt), std::move(window), std::move(options),
                                  std::move(done));
  }).detach();
}

}  // namespace corvelin::app::controls
