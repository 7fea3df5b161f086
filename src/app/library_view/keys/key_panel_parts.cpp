/*
 * Builds the pieces the service key panels share: the card, its lines and rows, the buttons and
 * the masked key input. A press travels through the host's reach back to the view, runs the
 * panel's action there and then redraws. The input is made at its first draw and lives on in a
 * slot the caller owns, together with its event subscriptions. When a save starts, take_text moves
 * the typed key out of that slot and leaves the field empty.
 */
#include "app/library_view/keys/key_panel_parts.h"

#include <utility>
#include <variant>
#include <vector>

#include "app/controls/named_mark.h"
#include "app/controls/switches.h"
#include "app/library_view/items.h"
#include "app/library_view/library_view.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/window/window.h"

namespace corvelin::app::key_panels {

ui::Div card(std::string id) {
  return ui::div()
      .id(std::move(id))
      .relative()
      .flex()
      .flex_col()
      .gap(8)
      .padding(12)
      .rounded(10)
      .border(1)
      .border_colour(ui::rgb(0x262626))
      .bg(ui::rgb(0x111111))
      .text_size(11.5f);
}

ui::AnyElement line(std::string text, std::uint32_t colour) {
  return ui::AnyElement(ui::div().text_size(11.5f).text_colour(ui::rgb(colour)).child(ui::text(std::move(text))));
}

ui::Div row() { return ui::div().flex().flex_row().items_center().gap(6); }

// The id serves both the button and its named mark, so it is copied into small_button first and
// moved away only in the last use.
ui::Div marked_button(std::string id, std::string label, bool primary, Click click,
                      std::shared_ptr<controls::NamedMarks> marks) {
  ui::Div b = library_view::small_button(id, std::move(label), primary).relative();
  b.on_click(std::move(click));
  b.child(controls::named_mark(std::move(id), std::move(marks)));
  return b;
}

// Stops the click from reaching the elements around the button, runs the press, then notifies.
// Handlers passed in therefore need no redraw of their own, even when they change a single field.
ui::Div button(library_view::LibraryHost& host, std::string id, std::string label, bool primary, ViewPress press) {
  return marked_button(
      std::move(id), std::move(label), primary,
      host.reach().on<ui::ClickEvent>([press = std::move(press)](library_view::LibraryView& view, ui::Window& window,
                                                                 library_view::LibraryHost& h) {
        window.stop_propagation();
        press(view, h);
        h.notify();
      }),
      host.marks());
}

// The scheme has to go first: its colon is among the cut characters, so an https address would
// otherwise shrink to "https". With no cut character left, find_first_of gives npos and the whole
// rest is kept.
std::string site_of(std::string_view address) {
  if (const auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  address = address.substr(0, address.find_first_of("/:?#"));
  if (address.starts_with("www.")) address.remove_prefix(4);
  return std::string(address);
}

// The site is copied into the label at once, so a view of a temporary will do; the page is owned
// by the handler because it is read at a later click.
ui::Div get_key(library_view::LibraryHost& host, std::string id, std::string_view site, std::string page) {
  return button(
      host, std::move(id), "Get a key on " + std::string(site), false,
      [page = std::move(page)](library_view::LibraryView&, library_view::LibraryHost& h) { h.open_in_browser(page); });
}

// Reads the value before clearing it, so the key leaves the field as the job starts and has to be
// typed again if the save fails. Should the update not run, the result is an empty string.
std::string take_text(library_view::KeyInput& input) {
  std::string text;
  (void)input.input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    text = view.value();
    view.set_value("");
    ic.notify();
  });
  return text;
}

ui::AnyElement input(library_view::LibraryHost& host, std::optional<library_view::KeyInput>& slot,
                     const InputSpec& spec, ui::Window& window) {
  // Placeholder, save method and redraw choice are fixed when the slot is filled; a different spec
  // on a later draw changes only the id, until the slot is emptied.
  if (!slot) {
    ui::Entity<ui::TextInput> made = host.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view("");
      view.set_placeholder(spec.placeholder);
      view.set_masked(true);
      return view;
    });
    // Copied out because the callbacks outlive this call, while spec and host are only borrowed
    // for it.
    auto save = spec.save;
    const bool redraw = spec.redraw_on_focus;
    const library_view::LibraryReach reach = host.reach();
    const auto redrawn = [reach](const auto&) {
      (void)reach.update([](library_view::LibraryView&, library_view::LibraryHost& h) { h.notify(); });
    };
    std::vector<ui::Subscription> subscriptions;
    subscriptions.push_back(host.app().subscribe<ui::text_input::PressEnter>(
        made, std::function<void(const ui::text_input::PressEnter&)>([reach, save](const ui::text_input::PressEnter&) {
          (void)reach.update(
              [save](library_view::LibraryView& view, library_view::LibraryHost& h) { (view.*save)(h); });
        })));
    if (redraw) {
      // Focus and blur redraw the editor; the other events of the input change only the input.
      subscriptions.push_back(host.app().subscribe<ui::text_input::Focus>(
          made, std::function<void(const ui::text_input::Focus&)>(redrawn)));
      subscriptions.push_back(
          host.app().subscribe<ui::text_input::Blur>(made, std::function<void(const ui::text_input::Blur&)>(redrawn)));
    }
    slot.emplace(library_view::KeyInput{std::move(made), std::move(subscriptions)});
  }
  // Rendering needs the entity's own context, so the element is built inside update and taken out
  // of its answer. The slot filled above keeps the entity alive for this.
  ui::AnyElement field = *slot->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(view.render(window, ic).flex_1().min_w(0).h(26).padding_x(8)));
  });
  ui::Div wrapper = ui::div().id(spec.id).relative().flex().flex_1().min_w(0);
  // Keeps a left press in the field from also acting on the elements that hold the panel.
  wrapper.on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); });
  wrapper.child(std::move(field));
  wrapper.child(controls::named_mark(spec.id, host.marks()));
  return ui::AnyElement(std::move(wrapper));
}

}  // namespace corvelin::app::key_panels
