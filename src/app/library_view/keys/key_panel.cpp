// The Pixabay key panel: whether a Pixabay key is saved, and the masked input to save or remove one. A
// search the provider refused shows as the panel's note.

#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "assets/providers/pixabay_provider.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

using library_tabs::keys::KeyMode;

ui::AnyElement Editor::key_field(ui::Window& window, ui::Context<Editor>& cx) {
  return key_panels::input(*this, library_view.online_key_field,
                           {"key-input", "Your Pixabay key", &Editor::save_key, false}, window, cx);
}

ui::AnyElement Editor::key_panel(ui::Window& window, ui::Context<Editor>& cx) {
  library_tabs::keys::KeySetup& setup = library_view.online->key_setup;
  if (!setup.state && !setup.looking && online_library(cx)) {
    setup.looking = true;
    check_key(cx);
  }
  namespace kp = key_panels;
  const std::optional<std::string> refusal =
      library_tabs::online::key_refusal(library_view.online->search, PixabayProvider::kId);
  ui::Div panel = kp::card("pixabay-key");
  const PixabayAddresses pixabay;
  const auto save = [&] {
    return kp::button(*this, "key-save", setup.busy ? "Saving…" : "Save", true,
                               [](Editor& ed, ui::Context<Editor>& c) { ed.save_key(c); }, cx);
  };
  const auto remove = [&] {
    return kp::button(*this, "key-remove", "Remove", false,
                      [](Editor& ed, ui::Context<Editor>& c) { ed.remove_key(c); }, cx);
  };
  switch (setup.mode(refusal)) {
    case KeyMode::Looking:
      panel.child(kp::line("Looking for your key…"));
      break;
    case KeyMode::NoKey:
      panel.child(kp::line("Stock photos and videos come from Pixabay, on your own free key."));
      panel.child(kp::row().child(
          kp::get_key(*this, "key-get", kp::site_of(pixabay.website), pixabay.website + "api/docs/", cx)));
      panel.child(kp::row().child(key_field(window, cx)).child(save()));
      break;
    case KeyMode::Saved:
      panel.child(kp::row().justify_between().child(kp::line("Key saved")).child(remove()));
      break;
    case KeyMode::Note:
      panel.child(kp::line(setup.shown_note(refusal).value_or("")));
      panel.child(kp::row()
                      .child(kp::button(
                          *this, "key-replace", "Replace", true,
                          [](Editor& ed, ui::Context<Editor>&) { ed.library_view.online->key_setup.replace(); }, cx))
                      .child(remove()));
      break;
    case KeyMode::Replacing:
      panel.child(kp::line("A new key takes the place of the one saved."));
      panel.child(kp::row()
                      .child(key_field(window, cx))
                      .child(save())
                      .child(kp::button(
                          *this, "key-cancel", "Cancel", false,
                          [](Editor& ed, ui::Context<Editor>&) { ed.library_view.online->key_setup.cancel(); }, cx)));
      break;
  }
  if (setup.error) panel.child(kp::line(*setup.error, kp::kWarning));
  return ui::AnyElement(std::move(panel));
}

}  // namespace corvelin::app::editor
