// The ten jobs of the service key panels. Each asks for the online library first and does nothing at all
// while it is not open; the step runs in the background on the library's key store with its own copy of the
// typed key (wiped once handed over), and the answer comes back to the panel on the main thread, where a
// gone editor drops it. Nothing serialises two jobs of one panel: the last answer wins.

#include <memory>
#include <string>
#include <utility>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/library_tabs/generate/generation_steps.h"
#include "app/library_tabs/keys/auphonic_key_check.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/online/online_shared.h"
#include "assets/library/asset_library.h"
#include "ui/core/app.h"

namespace corvelin::app::library_view {

namespace {

namespace keys = library_tabs::keys;
using Library = std::shared_ptr<AssetLibrary>;

// The step on the background executor, then the answer applied to the panel and the view redrawn.
template <class Work, class Apply>
void start(LibraryHost& host, Work work, Apply apply) {
  library_online_view::run_step(host, std::move(work),
                                [apply = std::move(apply)](LibraryView& view, auto answer, LibraryHost& h) {
                                  apply(view, std::move(answer), h);
                                  h.notify();
                                });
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

void search_again(LibraryView& view, LibraryHost& host) {
  view.online->search.again(host.app().dispatcher().now());
  view.online_poll(host);
}

}  // namespace

void LibraryView::check_fal_key(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  start(
      host, [library] { return library_tabs::generate::run_key_check(library); },
      [](LibraryView& view, library_tabs::generate::FalKeyCheck check, LibraryHost&) {
        view.generate.key_setup.looked(std::move(check.state), std::move(check.note));
      });
}

void LibraryView::save_fal_key(LibraryHost& host) {
  Library library = online_library(host);
  if (!library || !generate.key_field) return;
  Typed typed(key_panels::take_text(*generate.key_field));
  generate.key_setup.start_change();
  start(host,
        saving(std::move(typed),
               [library](const std::string& text) {
                 return library_tabs::generate::run_key_save(store_of(library), text);
               }),
        [](LibraryView& view, Result<KeyState, std::string> answer, LibraryHost&) {
          view.generate.key_setup.changed(std::move(answer));
        });
  host.notify();
}

void LibraryView::remove_fal_key(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  generate.key_setup.start_change();
  start(
      host, [library] { return library_tabs::generate::run_key_remove(store_of(library)); },
      [](LibraryView& view, Result<KeyState, std::string> answer, LibraryHost&) {
        view.generate.key_setup.changed(std::move(answer));
        // A price asked with the old key is not spent with another: dropped even when the removal failed.
        library_tabs::generate::Stage& stage = view.generate.state.stage;
        if (stage.is<library_tabs::generate::Stage::Quoted>()) stage = {library_tabs::generate::Stage::Idle{}};
      });
  host.notify();
}

void LibraryView::check_key(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  start(
      host, [library] { return library_tabs::online::run_key_check(library); },
      [](LibraryView& view, library_tabs::online::KeyCheck check, LibraryHost&) {
        view.online->key_setup.looked(std::move(check.state), std::move(check.note));
      });
}

void LibraryView::save_key(LibraryHost& host) {
  Library library = online_library(host);
  if (!library || !online_key_field) return;
  Typed typed(key_panels::take_text(*online_key_field));
  online->key_setup.start_change();
  start(host,
        saving(
            std::move(typed),
            [library](const std::string& text) { return library_tabs::online::run_key_save(store_of(library), text); }),
        [](LibraryView& view, Result<KeyState, std::string> answer, LibraryHost& h) {
          if (view.online->key_setup.changed(std::move(answer))) search_again(view, h);
        });
  host.notify();
}

void LibraryView::remove_key(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  online->key_setup.start_change();
  start(
      host, [library] { return library_tabs::online::run_key_remove(store_of(library)); },
      [](LibraryView& view, Result<KeyState, std::string> answer, LibraryHost& h) {
        if (view.online->key_setup.changed(std::move(answer))) search_again(view, h);
      });
  host.notify();
}

void LibraryView::auphonic_look(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  start(
      host, [library] { return keys::run_auphonic_look(store_of(library)); },
      [](LibraryView& view, Result<KeyState, std::string> answer, LibraryHost&) {
        view.generate.auphonic.looked(std::move(answer));
      });
}

void LibraryView::auphonic_save(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  auphonic_jobs::set_key_store(library->environment().secrets);
  if (!generate.auphonic.input) return;
  Typed typed(key_panels::take_text(*generate.auphonic.input));
  generate.auphonic.start_save();
  start(host,
        saving(std::move(typed),
               [library](std::string& text) {
                 return keys::run_auphonic_save(store_of(library), std::move(text), keys::AuphonicService::standard());
               }),
        [](LibraryView& view, Result<keys::AuphonicSaved, std::string> answer, LibraryHost&) {
          view.generate.auphonic.saved(std::move(answer));
        });
  host.notify();
}

void LibraryView::auphonic_check(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  auphonic_jobs::set_key_store(library->environment().secrets);
  generate.auphonic.start_check();
  start(
      host, [library] { return keys::check_key(store_of(library), keys::AuphonicService::standard()); },
      [](LibraryView& view, keys::AuphonicCheck check, LibraryHost&) {
        view.generate.auphonic.checked(std::move(check));
      });
  host.notify();
}

void LibraryView::auphonic_remove(LibraryHost& host) {
  Library library = online_library(host);
  if (!library) return;
  auphonic_jobs::set_key_store(library->environment().secrets);
  generate.auphonic.start_remove();
  start(
      host, [library] { return keys::run_auphonic_remove(store_of(library)); },
      [](LibraryView& view, Result<KeyState, std::string> answer, LibraryHost&) {
        view.generate.auphonic.removed(std::move(answer));
      });
  host.notify();
}

}  // namespace corvelin::app::library_view
