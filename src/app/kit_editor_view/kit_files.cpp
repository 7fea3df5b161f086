// The kit sheet's one file chooser: every button that takes a file asks through it for one file (no
// folders, no type filter: the kit judges what it is given) and hands the first path to its action on the
// kit editor open when the answer comes. The wait never blocks drawing or input; a cancelled or failed
// prompt, a sheet closed meanwhile or an editor gone does nothing and says nothing.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/core/app.h"
#include "ui/desktop/path_prompt.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {

void KitEditorView::kit_choose_file(std::string confirm,
                                    std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)> action,
                                    KitEditorHost& host) {
  using Action = std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)>;
  spawn(host, [prompt = host.path_prompt(), window = host.window(), confirm = std::move(confirm),
               action = std::move(action)](KitReach reach, ui::App&) mutable {
    return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, std::string confirm, Action action,
              KitReach reach) -> ui::Task<void> {
      const ui::PathPromptOptions options{
          .files = true, .directories = false, .multiple = false, .prompt = std::move(confirm)};
      auto answer = co_await prompt->prompt_for_paths(window.get(), options);
      if (!answer || !*answer || (*answer)->empty()) co_return;
      const std::filesystem::path chosen = (*answer)->front();
      (void)reach.update([&](KitEditorView& v, KitEditorHost& h) {
        // The sheet may have closed while the prompt was open: the answer then goes nowhere.
        if (!v.brands.sheet || !action) return;
        action(*v.brands.sheet, chosen);
        h.notify();
      });
    }(std::move(prompt), window, std::move(confirm), std::move(action), std::move(reach));
  });
}

}  // namespace corvelin::app::kit_editor_view
