// The Pixabay key panel: whether a Pixabay key is saved, and the masked input to save or remove one. A
// search the provider refused shows as the panel's note.

#include <optional>
#include <string>
#include <utility>

#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "assets/providers/pixabay_provider.h"

namespace corvelin::app::library_view {

using library_tabs::keys::KeyMode;

// Enter runs save_key, as the Save button does. The closing false leaves out the redraw of the
// editor on focus and blur that the fal and Auphonic fields ask for.
ui::AnyElement LibraryView::key_field(ui::Window& window, LibraryHost& host) {
  return key_panels::input(host, online_key_field, {"key-input", "Your Pixabay key", &LibraryView::save_key, false},
                           window);
}

ui::AnyElement LibraryView::key_panel(ui::Window& window, LibraryHost& host) {
  library_tabs::keys::KeySetup& setup = online->key_setup;
  // Drawing the panel starts the check. The flag is set before the job so that redraws during the
  // wait do not start a second one, and it stays unset while the library is closed.
  if (!setup.state && !setup.looking && online_library(host)) {
    setup.looking = true;
    check_key(host);
  }
  namespace kp = key_panels;
  // Worked out from the search at each draw and not stored in key_setup, so it follows the
  // search's present state. mode() and shown_note() below must get this same value, or the chosen
  // case and its text could disagree.
  const std::optional<std::string> refusal = library_tabs::online::key_refusal(online->search, PixabayProvider::kId);
  ui::Div panel = kp::card("pixabay-key");
  const PixabayAddresses pixabay;
  const auto save = [&] {
    return kp::button(host, "key-save", setup.busy ? "Saving…" : "Save", true,
                      [](LibraryView& v, LibraryHost& h) { v.save_key(h); });
  };
  const auto remove = [&] {
    return kp::button(host, "key-remove", "Remove", false, [](LibraryView& v, LibraryHost& h) { v.remove_key(h); });
  };
  switch (setup.mode(refusal)) {
    case KeyMode::Looking: panel.child(kp::line("Looking for your key…")); break;
    case KeyMode::NoKey:
      panel.child(kp::line("Stock photos and videos come from Pixabay, on your own free key."));
      // The path is added without a leading slash, so pixabay.website has to end with one; site_of
      // drops that slash from the label.
      panel.child(
          kp::row().child(kp::get_key(host, "key-get", kp::site_of(pixabay.website), pixabay.website + "api/docs/")));
      panel.child(kp::row().child(key_field(window, host)).child(save()));
      break;
    case KeyMode::Saved: panel.child(kp::row().justify_between().child(kp::line("Key saved")).child(remove())); break;
    case KeyMode::Note:
      panel.child(kp::line(setup.shown_note(refusal).value_or("")));
      // Replace is offered here and not in the Saved case, where Remove is the one button.
      panel.child(kp::row()
                      .child(kp::button(host, "key-replace", "Replace", true,
                                        [](LibraryView& v, LibraryHost&) { v.online->key_setup.replace(); }))
                      .child(remove()));
      break;
    case KeyMode::Replacing:
      panel.child(kp::line("A new key takes the place of the one saved."));
      // Save goes to save_key, which runs the search again when changed() accepts the answer;
      // Cancel touches key_setup alone and leaves the search as it was.
      panel.child(kp::row()
                      .child(key_field(window, host))
                      .child(save())
                      .child(kp::button(host, "key-cancel", "Cancel", false,
                                        [](LibraryView& v, LibraryHost&) { v.online->key_setup.cancel(); })));
      break;
  }
  // Drawn after the switch, so an error shows below any mode, apart from the refusal note.
  if (setup.error) panel.child(kp::line(*setup.error, kp::kWarning));
  return ui::AnyElement(std::move(panel));
}

}  // namespace corvelin::app::library_view
