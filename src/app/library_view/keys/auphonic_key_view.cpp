// The Auphonic key panel: whether a key is saved, the check of it against the account, and the masked input
// to save a key or a replacement. One message line tells the last answer, in the warning colour while the
// last check found the key not working.

#include <optional>
#include <string>
#include <utility>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/editor/editor.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "assets/auphonic/auphonic_client.h"
#include "assets/library/asset_library.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

using library_tabs::keys::KeyMode;

ui::AnyElement Editor::auphonic_field(ui::Window& window, ui::Context<Editor>& cx) {
  return key_panels::input(*this, library_view.generate.auphonic.input,
                           {"auphonic-key-input", "Your Auphonic API key", &Editor::auphonic_save, true}, window, cx);
}

ui::AnyElement Editor::auphonic_key_panel(ui::Window& window, ui::Context<Editor>& cx) {
  library_view::AuphonicKeyUi& ui = library_view.generate.auphonic;
  if (!ui.state && !ui.looking) {
    if (std::shared_ptr<AssetLibrary> library = online_library(cx)) {
      ui.looking = true;
      auphonic_jobs::set_key_store(library->environment().secrets);
      auphonic_look(cx);
    }
  }
  namespace kp = key_panels;
  ui::Div panel = kp::card("auphonic-key");
  const std::string busy_save = ui.busy ? "Saving…" : "Save";
  switch (ui.mode()) {
    case KeyMode::Looking:
      panel.child(kp::line("Looking for your Auphonic key…"));
      break;
    case KeyMode::NoKey:
      panel.child(kp::line("Clean up with Auphonic (Sound > Voice) runs on your own Auphonic key: Auphonic charges "
                           "your account, at least 3 minutes a file. Nothing is sent until you allow it for a "
                           "project."));
      panel.child(kp::row().child(kp::get_key(*this, "auphonic-key-get", kp::site_of(kAuphonicWebsite),
                                              std::string(kAuphonicWebsite) + "/accounts/settings/#api-key", cx)));
      panel.child(kp::row()
                      .child(auphonic_field(window, cx))
                      .child(kp::button(*this, "auphonic-key-save", busy_save, true,
                                        [](Editor& ed, ui::Context<Editor>& c) { ed.auphonic_save(c); }, cx)));
      break;
    case KeyMode::Saved:
    case KeyMode::Note:
    case KeyMode::Replacing:
      panel.child(
          kp::row()
              .justify_between()
              .child(kp::line("Auphonic key saved, in the key store"))
              .child(kp::row()
                         .child(kp::button(
                             *this, "auphonic-key-check", ui.busy ? "Checking…" : "Check", false,
                             [](Editor& ed, ui::Context<Editor>& c) { ed.auphonic_check(c); }, cx))
                         .child(kp::button(
                             *this, "auphonic-key-replace", "Replace", false,
                             [](Editor& ed, ui::Context<Editor>&) { ed.library_view.generate.auphonic.replace(); }, cx))
                         .child(kp::button(
                             *this, "auphonic-key-remove", "Remove", false,
                             [](Editor& ed, ui::Context<Editor>& c) { ed.auphonic_remove(c); }, cx))));
      break;
  }
  if (ui.message) panel.child(kp::line(*ui.message, ui.message_warns() ? kp::kWarning : kp::kMuted));
  return ui::AnyElement(std::move(panel));
}

}  // namespace corvelin::app::editor
