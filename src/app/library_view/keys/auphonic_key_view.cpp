// The Auphonic key panel: whether a key is saved, the check of it against the account, and the masked input
// to save a key or a replacement. One message line tells the last answer, in the warning colour while the
// last check found the key not working.

#include <optional>
#include <string>
#include <utility>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "assets/auphonic/auphonic_client.h"
#include "assets/library/asset_library.h"

namespace corvelin::app::library_view {

using library_tabs::keys::KeyMode;

// The slot in generate.auphonic.input is filled at the first draw and reused after that, so typed
// text survives redraws. Enter in the field runs auphonic_save, as the Save button does; the
// closing true makes focus and blur redraw the editor.
ui::AnyElement LibraryView::auphonic_field(ui::Window& window, LibraryHost& host) {
  return key_panels::input(host, generate.auphonic.input,
                           {"auphonic-key-input", "Your Auphonic API key", &LibraryView::auphonic_save, true}, window);
}

// Draws from generate.auphonic, which the save, check and remove jobs change when they start and
// again when their answer arrives. Both ends redraw the view, so the switch below picks its case
// anew.
ui::AnyElement LibraryView::auphonic_key_panel(ui::Window& window, LibraryHost& host) {
  AuphonicKeyUi& ui = generate.auphonic;
  // A known state or a look under way keeps later redraws from starting another. With the library
  // closed nothing is marked, so a later draw tries again.
  if (!ui.state && !ui.looking) {
    if (std::shared_ptr<AssetLibrary> library = online_library(host)) {
      ui.looking = true;
      // auphonic_look does not hand the store to auphonic_jobs, as the save, check and remove jobs
      // do for themselves, so it is done here before the look begins.
      auphonic_jobs::set_key_store(library->environment().secrets);
      auphonic_look(host);
    }
  }
  namespace kp = key_panels;
  ui::Div panel = kp::card("auphonic-key");
  const std::string busy_save = ui.busy ? "Saving…" : "Save";
  switch (ui.mode()) {
    case KeyMode::Looking: panel.child(kp::line("Looking for your Auphonic key…")); break;
    case KeyMode::NoKey:
      panel.child(
          kp::line("Clean up with Auphonic (Sound > Voice) runs on your own Auphonic key: Auphonic charges "
                   "your account, at least 3 minutes a file. Nothing is sent until you allow it for a "
                   "project."));
      // The added path starts with a slash, so kAuphonicWebsite has to end without one. site_of
      // cuts the same constant down to the bare host for the label.
      panel.child(kp::row().child(kp::get_key(host, "auphonic-key-get", kp::site_of(kAuphonicWebsite),
                                              std::string(kAuphonicWebsite) + "/accounts/settings/#api-key")));
      panel.child(kp::row()
                      .child(auphonic_field(window, host))
                      .child(kp::button(host, "auphonic-key-save", busy_save, true,
                                        [](LibraryView& v, LibraryHost& h) { v.auphonic_save(h); })));
      break;
    case KeyMode::Saved:
    case KeyMode::Note:
    case KeyMode::Replacing:
      panel.child(kp::row()
                      .justify_between()
                      .child(kp::line("Auphonic key saved, in the key store"))
                      .child(kp::row()
                                 .child(kp::button(host, "auphonic-key-check", ui.busy ? "Checking…" : "Check", false,
                                                   [](LibraryView& v, LibraryHost& h) { v.auphonic_check(h); }))
                                 .child(kp::button(host, "auphonic-key-replace", "Replace", false,
                                                   [](LibraryView& v, LibraryHost&) { v.generate.auphonic.replace(); }))
                                 .child(kp::button(host, "auphonic-key-remove", "Remove", false,
                                                   [](LibraryView& v, LibraryHost& h) { v.auphonic_remove(h); }))));
      break;
  }
  // Stands outside the switch, so the message shows under whichever mode the panel has moved to.
  if (ui.message) panel.child(kp::line(*ui.message, ui.message_warns() ? kp::kWarning : kp::kMuted));
  return ui::AnyElement(std::move(panel));
}

}  // namespace corvelin::app::library_view
