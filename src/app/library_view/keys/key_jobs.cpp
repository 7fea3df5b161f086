// The ten jobs of the service key panels. Each asks for the online library first and does nothing at all
// while it is not open; the step runs in the background on the library's key store with its own copy of the
// typed key (wiped once handed over), and the answer comes back to the panel on the main thread, where a
// gone editor drops it. Nothing serialises two jobs of one panel: the last answer wins.

#include <memory>
#include <string>
#include <utility>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/editor/editor.h"
#include "app/library_tabs/generate/generation_steps.h"
#include "app/library_tabs/keys/auphonic_key_check.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "assets/library/asset_library.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

namespace {

namespace keys = library_tabs::keys;
using Cx = ui::Context<Editor>;
using Library = std::shared_ptr<AssetLibrary>;

template <class Work, class Apply>
ui::Task<void> key_job(ui::WeakEntity<Editor> weak, ui::App& app, Work work, Apply apply) {
  // Named before it is awaited (see builds.cpp).
  auto job = app.background().spawn(std::move(work));
  auto answer = co_await std::move(job);
  (void)weak.update([&](Editor& e, Cx& cx) {
    apply(e, std::move(answer), cx);
    cx.notify();
  });
}

template <class Work, class Apply>
void start(Cx& cx, Work work, Apply apply) {
  cx.spawn([work = std::move(work), apply = std::move(apply)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return key_job(std::move(weak), app, std::move(work), std::move(apply));
    }).detach();
}

corvelin::SecretStore& store_of(const Library& library) { return *library->environment().secrets; }

// A save's typed text, handed to the step that owns it.
struct Typed {
  std::shared_ptr<std::string> text;
  explicit Typed(std::string t) : text(std::make_shared<std::string>(std::move(t))) {}
};

// The step's answer with the typed copy wiped, whatever the step did.
template <class Step>
auto saving(Typed typed, Step step) {
  return [typed = std::move(typed), step = std::move(step)]() {
    auto answer = step(*typed.text);
    keys::wipe_key(*typed.text);
    return answer;
  };
}

void search_again(Editor& e, Cx& cx) {
  e.library_view.online->search.again(cx.app().dispatcher().now());
  e.online_poll(cx);
}

}  // namespace

void Editor::check_fal_key(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  start(
      cx, [library] { return library_tabs::generate::run_key_check(library); },
      [](Editor& e, library_tabs::generate::FalKeyCheck check, Cx&) {
        e.library_view.generate.key_setup.looked(std::move(check.state), std::move(check.note));
      });
}

void Editor::save_fal_key(Cx& cx) {
  Library library = online_library(cx);
  if (!library || !library_view.generate.key_field) return;
  Typed typed(key_panels::take_text(*library_view.generate.key_field));
  library_view.generate.key_setup.start_change();
  start(cx,
        saving(std::move(typed),
               [library](const std::string& text) {
                 return library_tabs::generate::run_key_save(store_of(library), text);
               }),
        [](Editor& e, Result<KeyState, std::string> answer, Cx&) {
          e.library_view.generate.key_setup.changed(std::move(answer));
        });
  cx.notify();
}

void Editor::remove_fal_key(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  library_view.generate.key_setup.start_change();
  start(
      cx, [library] { return library_tabs::generate::run_key_remove(store_of(library)); },
      [](Editor& e, Result<KeyState, std::string> answer, Cx&) {
        e.library_view.generate.key_setup.changed(std::move(answer));
        // A price asked with the old key is not spent with another: dropped even when the removal failed.
        library_tabs::generate::Stage& stage = e.library_view.generate.state.stage;
        if (stage.is<library_tabs::generate::Stage::Quoted>()) stage = {library_tabs::generate::Stage::Idle{}};
      });
  cx.notify();
}

void Editor::check_key(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  start(
      cx, [library] { return library_tabs::online::run_key_check(library); },
      [](Editor& e, library_tabs::online::KeyCheck check, Cx&) {
        e.library_view.online->key_setup.looked(std::move(check.state), std::move(check.note));
      });
}

void Editor::save_key(Cx& cx) {
  Library library = online_library(cx);
  if (!library || !library_view.online_key_field) return;
  Typed typed(key_panels::take_text(*library_view.online_key_field));
  library_view.online->key_setup.start_change();
  start(cx,
        saving(
            std::move(typed),
            [library](const std::string& text) { return library_tabs::online::run_key_save(store_of(library), text); }),
        [](Editor& e, Result<KeyState, std::string> answer, Cx& c) {
          if (e.library_view.online->key_setup.changed(std::move(answer))) search_again(e, c);
        });
  cx.notify();
}

void Editor::remove_key(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  library_view.online->key_setup.start_change();
  start(
      cx, [library] { return library_tabs::online::run_key_remove(store_of(library)); },
      [](Editor& e, Result<KeyState, std::string> answer, Cx& c) {
        if (e.library_view.online->key_setup.changed(std::move(answer))) search_again(e, c);
      });
  cx.notify();
}

void Editor::auphonic_look(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  start(
      cx, [library] { return keys::run_auphonic_look(store_of(library)); },
      [](Editor& e, Result<KeyState, std::string> answer, Cx&) {
        e.library_view.generate.auphonic.looked(std::move(answer));
      });
}

void Editor::auphonic_save(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  auphonic_jobs::set_key_store(library->environment().secrets);
  if (!library_view.generate.auphonic.input) return;
  Typed typed(key_panels::take_text(*library_view.generate.auphonic.input));
  library_view.generate.auphonic.start_save();
  start(cx,
        saving(std::move(typed),
               [library](std::string& text) {
                 return keys::run_auphonic_save(store_of(library), std::move(text), keys::AuphonicService::standard());
               }),
        [](Editor& e, Result<keys::AuphonicSaved, std::string> answer, Cx&) {
          e.library_view.generate.auphonic.saved(std::move(answer));
        });
  cx.notify();
}

void Editor::auphonic_check(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  auphonic_jobs::set_key_store(library->environment().secrets);
  library_view.generate.auphonic.start_check();
  start(
      cx, [library] { return keys::check_key(store_of(library), keys::AuphonicService::standard()); },
      [](Editor& e, keys::AuphonicCheck check, Cx&) { e.library_view.generate.auphonic.checked(std::move(check)); });
  cx.notify();
}

void Editor::auphonic_remove(Cx& cx) {
  Library library = online_library(cx);
  if (!library) return;
  auphonic_jobs::set_key_store(library->environment().secrets);
  library_view.generate.auphonic.start_remove();
  start(
      cx, [library] { return keys::run_auphonic_remove(store_of(library)); },
      [](Editor& e, Result<KeyState, std::string> answer, Cx&) {
        e.library_view.generate.auphonic.removed(std::move(answer));
      });
  cx.notify();
}

}  // namespace corvelin::app::editor
