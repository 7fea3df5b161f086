// The script vault panel's operations. The vault (`scripts`) owns the scripts, the open script, the files and
// every message; these keep the editor box showing the open script's text, carry typed text into the vault,
// keep "recordScript" naming the saved script last chosen, and hold the rename and the delete question.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;

// A draft has no file until its first typed change: it is no saved script to remember.
bool saved_script_open(const scripts::ScriptLibrary& vault) {
  return vault.open && !(vault.open->draft_id && *vault.open->draft_id == vault.open->id);
}

const format::Script* listed(const scripts::ScriptLibrary& vault, const format::Uuid& id) {
  for (const std::vector<format::Script>* list : {&vault.mine, &vault.hub}) {
    const auto found = std::find_if(list->begin(), list->end(), [&](const format::Script& s) { return s.id == id; });
    if (found != list->end()) return &*found;
  }
  return nullptr;
}

}  // namespace

ui::Entity<ui::TextArea> Editor::script_box(Cx& cx) {
  if (script.editor_box) return *script.editor_box;
  const std::string first = scripts.open ? scripts.open->text : std::string();
  ui::Entity<ui::TextArea> box = cx.app().new_entity<ui::TextArea>([&](ui::Context<ui::TextArea>&) {
    ui::TextArea view(first, 6, 40);
    view.set_placeholder(std::string(kScriptBoxPlaceholder));
    return view;
  });
  script.editor_box_subscription = cx.subscribe<ui::text_input::Change>(
      box, [](Editor& e, const ui::text_input::Change&, Cx& c) { e.script_edited(c); });
  script.editor_box = box;
  script.synced_text = first;
  return box;
}

void Editor::script_choose(std::string_view id, Cx& cx) {
  script.pending_delete.reset();
  script.rename.reset();  // abandoned, not applied
  if (scripts.choose(id)) script_remember();
  script_sync_editor(cx);
  cx.notify();
}

void Editor::script_edited(Cx& cx) {
  if (!script.editor_box) return;
  std::string text = *script.editor_box->read([](const ui::TextArea& view) { return view.value(); });
  script.synced_text = text;
  if (scripts.edit(std::move(text), cx.app().dispatcher().now())) script_remember();
  cx.notify();
}

void Editor::script_remember() {
  std::optional<std::string> chosen;
  if (saved_script_open(scripts)) chosen = scripts.open->id.text();
  if (chosen == settings.recordScript) return;
  settings.recordScript = std::move(chosen);
  save_settings();
}

void Editor::script_sync_editor(Cx&) {
  std::string wanted = scripts.open ? scripts.open->text : std::string();
  if (script.synced_text == wanted) return;
  script.synced_text = wanted;
  if (!script.editor_box) return;
  (void)script.editor_box->update([&](ui::TextArea& view, ui::Context<ui::TextArea>& bx) {
    view.set_value(wanted);
    bx.notify();
  });
}

void Editor::script_finish_rename(bool keep, ui::Window& window, Cx& cx) {
  std::optional<ScriptRename> rename = std::exchange(script.rename, std::nullopt);
  if (!rename) return;
  rename->subscriptions.clear();
  if (keep) {
    const std::string name = *rename->field.read([](const ui::TextInput& view) { return view.value(); });
    (void)scripts.rename(rename->id.text(), name);
  }
  focus.focus(window);
  cx.notify();
}

void Editor::script_new(ui::Window& window, Cx& cx) {
  script.pending_delete.reset();
  script.rename.reset();
  (void)scripts.begin_draft();  // when the vault refuses, the open script stays
  script_sync_editor(cx);
  if (script.editor_box) {
    (void)script.editor_box->update([&](ui::TextArea& view, ui::Context<ui::TextArea>& bx) { view.focus(window, bx); });
  }
  cx.notify();
}

void Editor::script_start_rename(const format::Uuid& id, ui::Window& window, Cx& cx) {
  const format::Script* entry = listed(scripts, id);
  if (!entry) return;
  script.pending_delete.reset();
  const std::string title = entry->friendly_name;  // the stored title, not the shown one
  ui::Entity<ui::TextInput> field =
      cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) { return ui::TextInput(title); });
  std::vector<ui::Subscription> subscriptions;
  subscriptions.push_back(
      cx.subscribe<ui::text_input::PressEnter>(field, [](Editor& e, const ui::text_input::PressEnter&, Cx& c) {
        if (ui::Window* shown = e.window.get()) e.script_finish_rename(true, *shown, c);
      }));
  subscriptions.push_back(cx.subscribe<ui::text_input::Blur>(field, [](Editor& e, const ui::text_input::Blur&, Cx& c) {
    if (ui::Window* shown = e.window.get()) e.script_finish_rename(false, *shown, c);
  }));
  // A rename in progress is abandoned: its subscriptions end with it, so its field's blur changes nothing.
  script.rename.reset();
  script.rename.emplace(ScriptRename{id, field, std::move(subscriptions)});
  (void)field.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& fx) { view.focus(window, fx, true); });
  cx.notify();
}

void Editor::script_ask_delete(const format::Uuid& id, Cx& cx) {
  script.pending_delete = id;
  cx.notify();
}

void Editor::script_confirm_delete(const format::Uuid& id, Cx& cx) {
  script.pending_delete.reset();
  if (scripts.delete_script(id.text())) {
    script_remember();
    script_sync_editor(cx);
  }
  cx.notify();
}

void Editor::script_cancel_delete(Cx& cx) {
  script.pending_delete.reset();
  cx.notify();
}

void Editor::script_save_recovered(std::string_view title, Cx& cx) {
  if (scripts.save_recovered_copy(title)) script_remember();
  script_sync_editor(cx);
  cx.notify();
}

void Editor::script_discard_recovered(Cx& cx) {
  if (scripts.open && scripts.open->lost) scripts.open.reset();  // its unsaved text is dropped, nothing written
  script_remember();
  script_sync_editor(cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
