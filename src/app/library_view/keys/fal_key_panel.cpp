// The fal key panel: whether a fal key is saved, and the masked input to save, replace or remove one.

#include <optional>
#include <string>
#include <utility>

#include "app/library_view/keys/key_panel_parts.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "assets/providers/fal/fal_provider.h"
#include "core/online/privacy_switches.h"

namespace corvelin::app::library_view {

using library_tabs::keys::KeyMode;

// The NoKey and Replacing cases both draw this one field from generate.key_field, and save_fal_key
// empties that same slot. Without a filled slot the save returns at once, so the field has to be
// drawn before a save can do anything.
ui::AnyElement LibraryView::fal_key_field(ui::Window& window, LibraryHost& host) {
  return key_panels::input(host, generate.key_field,
                           {"fal-key-input", "Your fal key", &LibraryView::save_fal_key, true}, window);
}

ui::AnyElement LibraryView::fal_key_panel(ui::Window& window, LibraryHost& host) {
  library_tabs::keys::KeySetup& setup = generate.key_setup;
  // The library is tested last and before the flag is set: check_fal_key returns without an answer
  // when the library is not open, and a flag set then would hold back the later draws that should
  // ask again.
  if (!setup.state && !setup.looking && online_library(host)) {
    setup.looking = true;
    check_fal_key(host);
  }
  namespace kp = key_panels;
  ui::Div panel = kp::card("fal-key");
  // The privacy note comes on top of the panel and does not replace it, so a key can still be
  // saved or removed while the note shows.
  if (auto off = host.privacy_off_note(online::Online::fal, "fal-off-privacy")) panel.child(std::move(*off));
  const FalAddresses fal;
  // These builders borrow locals by reference and are called within this draw. The press handlers
  // inside them capture nothing and work on the view they are given, since they run long after the
  // draw has ended.
  const auto save = [&] {
    return kp::button(host, "fal-key-save", setup.busy ? "Saving…" : "Save", true,
                      [](LibraryView& v, LibraryHost& h) { v.save_fal_key(h); });
  };
  const auto remove = [&] {
    return kp::button(host, "fal-key-remove", "Remove", false,
                      [](LibraryView& v, LibraryHost& h) { v.remove_fal_key(h); });
  };
  // The caller picks the weight: Replace is the primary button under a note, and a plain one
  // beside a key that is simply saved.
  const auto replace = [&](bool primary) {
    return kp::button(host, "fal-key-replace", "Replace", primary,
                      [](LibraryView& v, LibraryHost&) { v.generate.key_setup.replace(); });
  };
  switch (setup.mode()) {
    case KeyMode::Looking: panel.child(kp::line("Looking for your fal key…")); break;
    case KeyMode::NoKey:
      panel.child(
          kp::line("Pictures and clips are made by fal, on your own key: you pay fal per take, after seeing "
                   "the price. Nothing here shows or restyles you."));
      panel.child(kp::row()
                      .child(kp::get_key(host, "fal-key-get", kp::site_of(fal.website), fal.keys_page()))
                      .child(host.privacy_link("fal-privacy")));
      panel.child(kp::row().child(fal_key_field(window, host)).child(save()));
      break;
    case KeyMode::Saved:
      panel.child(kp::row()
                      .justify_between()
                      .child(kp::line("fal key saved, in the key store"))
                      .child(kp::row().child(replace(false)).child(remove())));
      break;
    case KeyMode::Note:
      // value_or turns a missing note into an empty line, where reading the optional directly
      // would be undefined.
      panel.child(kp::line(setup.note.value_or("")));
      panel.child(kp::row().child(replace(true)).child(remove()));
      break;
    case KeyMode::Replacing:
      panel.child(kp::line("A new key takes the place of the one saved."));
      // Cancel changes key_setup alone and starts no job; the redraw that shows the earlier mode
      // comes from kp::button, which notifies after each press.
      panel.child(kp::row()
                      .child(fal_key_field(window, host))
                      .child(save())
                      .child(kp::button(host, "fal-key-cancel", "Cancel", false,
                                        [](LibraryView& v, LibraryHost&) { v.generate.key_setup.cancel(); })));
      break;
  }
  if (setup.error) panel.child(kp::line(*setup.error, kp::kWarning));
  return ui::AnyElement(std::move(panel));
}

}  // namespace corvelin::app::library_view
