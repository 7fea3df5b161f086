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

#include "app/editor/editor.h"
#include "app/editor/path_prompt_of.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/path_prompt.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

void Editor::kit_choose_file(std::string confirm,
                             std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)> action,
                             ui::Context<Editor>& cx) {
  using Action = std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)>;
  using Weak = ui::WeakEntity<Editor>;
  cx.spawn([prompt = path_prompt(*this, cx.app()), window = this->window, confirm = std::move(confirm),
            action = std::move(action)](Weak weak, ui::App&) mutable {
      return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, std::string confirm, Action action,
                Weak weak) -> ui::Task<void> {
        const ui::PathPromptOptions options{.files = true, .directories = false, .multiple = false,
                                            .prompt = std::move(confirm)};
        auto answer = co_await prompt->prompt_for_paths(window.get(), options);
        if (!answer || !*answer || (*answer)->empty()) co_return;
        const std::filesystem::path chosen = (*answer)->front();
        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
          // The sheet may have closed while the prompt was open: the answer then goes nowhere.
          if (!ed.brands.sheet || !action) return;
          action(*ed.brands.sheet, chosen);
          c.notify();
        });
      }(std::move(prompt), window, std::move(confirm), std::move(action), std::move(weak));
    }).detach();
}

}  // namespace corvelin::app::editor
