// The fal key panel: whether a fal key is saved, and the masked input to save, replace or remove one.

#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/library_view/keys/key_panel_parts.h"
#include "assets/providers/fal/fal_provider.h"
#include "core/online/privacy_switches.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

using library_tabs::keys::KeyMode;

ui::AnyElement Editor::fal_key_field(ui::Window& window, ui::Context<Editor>& cx) {
  return key_panels::input(*this, library_view.generate.key_field,
                           {"fal-key-input", "Your fal key", &Editor::save_fal_key, true}, window, cx);
}

ui::AnyElement Editor::fal_key_panel(ui::Window& window, ui::Context<Editor>& cx) {
  library_tabs::keys::KeySetup& setup = library_view.generate.key_setup;
  if (!setup.state && !setup.looking && online_library(cx)) {
    setup.looking = true;
    check_fal_key(cx);
  }
  namespace kp = key_panels;
  ui::Div panel = kp::card("fal-key");
  if (auto off = privacy_off_note(online::Online::fal, "fal-off-privacy", cx)) panel.child(std::move(*off));
  const FalAddresses fal;
  const auto save = [&] {
    return kp::button(*this, "fal-key-save", setup.busy ? "Saving…" : "Save", true,
                               [](Editor& ed, ui::Context<Editor>& c) { ed.save_fal_key(c); }, cx);
  };
  const auto remove = [&] {
    return kp::button(*this, "fal-key-remove", "Remove", false,
                      [](Editor& ed, ui::Context<Editor>& c) { ed.remove_fal_key(c); }, cx);
  };
  const auto replace = [&](bool primary) {
    return kp::button(
        *this, "fal-key-replace", "Replace", primary,
        [](Editor& ed, ui::Context<Editor>&) { ed.library_view.generate.key_setup.replace(); }, cx);
  };
  switch (setup.mode()) {
    case KeyMode::Looking:
      panel.child(kp::line("Looking for your fal key…"));
      break;
    case KeyMode::NoKey:
      panel.child(kp::line("Pictures and clips are made by fal, on your own key: you pay fal per take, after seeing "
                           "the price. Nothing here shows or restyles you."));
      panel.child(kp::row()
                      .child(kp::get_key(*this, "fal-key-get", kp::site_of(fal.website), fal.keys_page(), cx))
                      .child(privacy_link("fal-privacy", cx)));
      panel.child(kp::row().child(fal_key_field(window, cx)).child(save()));
      break;
    case KeyMode::Saved:
      panel.child(kp::row()
                      .justify_between()
                      .child(kp::line("fal key saved, in the key store"))
                      .child(kp::row().child(replace(false)).child(remove())));
      break;
    case KeyMode::Note:
      panel.child(kp::line(setup.note.value_or("")));
      panel.child(kp::row().child(replace(true)).child(remove()));
      break;
    case KeyMode::Replacing:
      panel.child(kp::line("A new key takes the place of the one saved."));
      panel.child(kp::row()
                      .child(fal_key_field(window, cx))
                      .child(save())
                      .child(kp::button(
                          *this, "fal-key-cancel", "Cancel", false,
                          [](Editor& ed, ui::Context<Editor>&) { ed.library_view.generate.key_setup.cancel(); }, cx)));
      break;
  }
  if (setup.error) panel.child(kp::line(*setup.error, kp::kWarning));
  return ui::AnyElement(std::move(panel));
}

}  // namespace corvelin::app::editor
