// The start view: what the Editing room shows while no project is open. A heading, the three buttons
// (open a project, start a new one, choose the library folder), the open error, the recent projects and
// the library folder's projects, each with a menu of project actions. It keeps nothing; its clicks change
// the editor.

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/library_host_of.h"
#include "app/editor/rooms/project_menu.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/library/listing.h"
#include "app/library/package_name.h"
#include "core/files/project_folder.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;
namespace fs = std::filesystem;

constexpr std::uint32_t kMuted = 0x8A8A8A;

// Splits the time into whole seconds and a remainder for Date. The floor rounds towards the past,
// so the remainder is never negative: 0.25 s before the epoch becomes -1 s and 0.75 s, where a
// plain cast would give 0 s and -0.25 s. An entry without a modified time gives no date, and the
// callers hand that on to age as it is.
std::optional<Date> date_of(const std::optional<library::ModifiedTime>& modified) {
  if (!modified) return std::nullopt;
  const auto since = modified->time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  return Date::from_unix_clock(seconds.count(), (since - seconds).count());
}

// Gives the recent rows, the library rows and the menu items one hover background, so the three
// stay alike. The element is taken by value and handed back, so it can wrap a whole builder chain.
ui::Div hover(ui::Div element) {
  ui::StyleRefinement over;
  over.bg(ui::rgb(0x1F1F1F));
  return element.hover_style(std::move(over));
}

// Builds the three buttons from the same pieces: button draws it, relative() positions it for its
// mark, and on_editor ties the click to the editor through the weak handle, so a button does not
// keep the editor alive. The new-project button carries two marks, which lets it be found under
// either name.
ui::Div button_row(Editor& e, const Weak& weak) {
  ui::Div open = button("open", "Open…  Ctrl+O", true);
  open.relative().on_click(
      on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.open_dialog(cx); }));
  ui::Div create = button("new-project", "New Project…", false);
  create.relative().on_click(
      on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window& window, ui::Context<Editor>& cx) {
        with_library(ed, cx, [&](auto& v, auto& h) { v.new_project_open(&window, h); });
      }));
  ui::Div folder = button("folder", "Change Library Folder…", false);
  folder.relative().on_click(on_editor<ui::ClickEvent>(
      weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.change_library_folder(cx); }));
  return ui::div()
      .flex()
      .flex_row()
      .gap(8)
      .child(marked(std::move(open), "open", e))
      .child(marked(marked(std::move(create), "new-project", e), "start-new-project", e))
      .child(marked(std::move(folder), "folder", e));
}

// Draws one row per stored path, in the order of the settings. The ids count from zero, so the
// first row is "recent-0", and the same id names the row's mark. The caller leaves the whole block
// out when there are no recents, because the heading is drawn here regardless.
ui::Div recents(Editor& e, const Weak& weak) {
  ui::Div list = ui::div().flex().flex_col();
  for (std::size_t n = 0; n < e.settings.recents.size(); ++n) {
    // The settings hold just the package's path; the name and the modified time are worked out
    // from it at each draw.
    const library::LibraryEntry entry = library::LibraryEntry::of(e.settings.recents[n]);
    const std::string id = fmt::format("recent-{}", n);
    ui::Div row = hover(ui::div()
                            .id(id)
                            .relative()
                            .flex()
                            .flex_row()
                            .items_center()
                            .justify_between()
                            .gap(12)
                            .padding_y(7)
                            .padding_x(10)
                            .rounded(8)
                            .cursor(ui::CursorStyle::pointing_hand)
                            .child(ui::div().min_w(0).flex_shrink().child(
                                ui::text(entry.name).text_size(13).text_colour(ui::rgb(0xEDEDED)).truncate()))
                            .child(ui::div().flex_none().child(
                                ui::text(age(date_of(entry.modified))).text_size(11).text_colour(ui::rgb(kMuted)))));
    // The click carries the path itself and not the row's position, so it opens the package this
    // row showed even if the recents have changed since the draw.
    row.on_click(on_editor<ui::ClickEvent>(
        weak, [path = entry.path](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.open_package(path, cx); }));
    list.child(marked(std::move(row), id, e));
  }
  return ui::div()
      .flex()
      .flex_col()
      .child(ui::div().margin_top(10).child(ui::text("RECENT").text_size(10).text_colour(ui::rgb(kMuted))))
      .child(std::move(list));
}

// The action menu of the library entry at position n. Each item sends that position and its key to
// manage_act. The item ids do not contain n, which works because library_row adds this menu just
// for the row that project_menu names, so two of them are not drawn together.
ui::Div project_menu(Editor& e, std::size_t n, const Weak& weak) {
  // The first string is the key that manage_act receives and that forms the id and the mark, as in
  // "lib-act-rename"; the second is merely shown. A label can be reworded freely, a key cannot.
  const std::pair<const char*, const char*> items[] = {{"open", "Open"},
                                                       {"rename", "Rename…"},
                                                       {"duplicate", "Duplicate"},
                                                       {"reveal", "Show in File Manager"},
                                                       {"trash", "Move to Trash…"}};
  // A left press anywhere in the menu, its padding included, stops here and does not travel on to
  // the elements around it.
  ui::Div menu = ui::div()
                     .flex()
                     .flex_col()
                     .margin_x(8)
                     .margin_bottom(6)
                     .padding(4)
                     .rounded(9)
                     .bg(ui::rgb(0x171717))
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .on_mouse_down(ui::MouseButton::left,
                                    [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  for (const auto& [key, label] : items) {
    const std::string id = fmt::format("lib-act-{}", key);
    // The key is a plain character pointer, so it is wrapped in a string_view before the test for
    // "trash": comparing the bare pointers would compare addresses and not text.
    ui::Div item = hover(ui::div()
                             .id(id)
                             .relative()
                             .flex()
                             .flex_row()
                             .items_center()
                             .h(28)
                             .padding_x(10)
                             .rounded(6)
                             .text_size(12.5f)
                             .text_colour(ui::rgb(std::string_view(key) == "trash" ? 0xE0806A : 0xEDEDED))
                             .cursor(ui::CursorStyle::pointing_hand)
                             .child(ui::text(label)));
    // The position and the key are captured by value, since the click comes long after this loop
    // and its variables are gone.
    item.on_click(
        on_editor<ui::ClickEvent>(weak, [n, key = std::string(key)](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
          with_library(ed, cx, [&](auto& v, auto& h) { v.manage_act(n, key, h); });
        }));
    menu.child(marked(std::move(item), id, e));
  }
  return menu;
}

// One library entry: thumbnail, title with age and package name, and a chevron, with the action
// menu underneath while it is open. The position n must lie within e.entries. The entry reference
// serves this draw only; the handlers keep n instead, because the list may be replaced before a
// click arrives. All rows share the single project_menu value, so opening the menu of one row
// closes that of another.
ui::Div library_row(Editor& e, std::size_t n, const Weak& weak) {
  const library::LibraryEntry& entry = e.entries[n];
  const std::string id = fmt::format("lib-{}", n);
  const std::string menu_id = fmt::format("lib-menu-{}", n);
  // Until its card is read, the title is the package name; the package name shows again after the age.
  const auto card = e.library_view.manage.cards.find(entry.path);
  // The found card may be looked into only when this is true, so both the title and the thumbnail
  // below test it first.
  const bool read = card != e.library_view.manage.cards.end();
  const std::string& title = read ? card->second.title : entry.name;
  ui::Div thumb = ui::div()
                      .flex()
                      .flex_none()
                      .w(96)
                      .h(54)
                      .rounded(6)
                      .overflow_hidden()
                      .bg(ui::rgb(0x0B0B0B))
                      .items_center()
                      .justify_center();
  // A card that has been read may still have no thumbnail. The icon then takes its place in the
  // same 96 by 54 box, so the row's layout does not shift when a picture turns up.
  if (read && card->second.thumbnail) {
    thumb.child(ui::img(card->second.thumbnail->string()).object_fit(ui::ObjectFit::cover).size_full());
  } else {
    thumb.child(controls::icon("icons/media.svg", ui::rgb(0x4D4D4D)));
  }
  // The zero basis and zero minimum width let this column become narrower than its text. Without
  // them a long title would push the chevron out of the row and would not be cut with an ellipsis.
  ui::Div text = ui::div()
                     .flex()
                     .flex_col()
                     .flex_grow()
                     .flex_shrink()
                     .flex_basis(0)
                     .min_w(0)
                     .gap(2)
                     .child(ui::text(title).text_size(13).text_colour(ui::rgb(0xEDEDED)).truncate())
                     .child(ui::text(fmt::format("{} · {}", age(date_of(entry.modified)), entry.name))
                                .text_size(11)
                                .text_colour(ui::rgb(kMuted))
                                .truncate());
  ui::Div chevron =
      controls::icon_square(menu_id, "icons/chevron-down.svg", controls::ControlKind::ghost, std::nullopt);
  // The chevron lies inside the row, so both its press and its click are stopped here. A click let
  // through would also reach the row's own handler, which could open the project when the user
  // just wanted the menu.
  chevron.relative()
      .on_mouse_down(ui::MouseButton::left,
                     [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); })
      .on_click(on_editor<ui::ClickEvent>(weak, [n](Editor& ed, ui::Window& window, ui::Context<Editor>& cx) {
        // after_chevron works out the next menu state from the current one and this row's
        // position; the notify that follows is what redraws the list with it.
        ed.library_view.project_menu = after_chevron(ed.library_view.project_menu, n);
        window.stop_propagation();
        cx.notify();
      }));
  chevron = controls::tip(marked(std::move(chevron), menu_id, e), "Project actions");
  ui::Div row = hover(ui::div()
                          .id(id)
                          .relative()
                          .flex()
                          .flex_row()
                          .items_center()
                          .gap(12)
                          .padding_y(6)
                          .padding_x(8)
                          .rounded(9)
                          .cursor(ui::CursorStyle::pointing_hand)
                          .child(std::move(thumb))
                          .child(std::move(text))
                          .child(std::move(chevron)));
  // A right press leads to the same menu as the chevron, but through its own rule,
  // after_right_press. It acts on the press and does not wait for the button to be released.
  row.on_mouse_down(ui::MouseButton::right,
                    on_editor<ui::MouseDownEvent>(weak, [n](Editor& ed, ui::Window& window, ui::Context<Editor>& cx) {
                      ed.library_view.project_menu = after_right_press(ed.library_view.project_menu, n);
                      window.stop_propagation();
                      cx.notify();
                    }));
  row.on_click(on_editor<ui::ClickEvent>(weak, [n](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
    // Whether a click on the row opens its project depends on the menu state, which
    // row_click_opens judges. The redraw below is asked for in either case.
    if (row_click_opens(ed.library_view.project_menu)) {
      // The position is checked again at click time: if the list went from five entries to three
      // after the draw, a click on the fifth row opens nothing and just redraws.
      if (n < ed.entries.size()) ed.open_package(ed.entries[n].path, cx);
    }
    cx.notify();
  }));
  // The menu is a sibling of the row inside this wrapper and not a child of it, so a click on a
  // menu item does not pass through the row's click handler. It also keeps the row's hover
  // background off the menu.
  ui::Div whole = ui::div().flex().flex_col().child(marked(std::move(row), id, e));
  // An empty project_menu compares unequal to every position, so with no menu open no row adds
  // one.
  if (e.library_view.project_menu == n) whole.child(project_menu(e, n, weak));
  return whole;
}

}  // namespace

// Lays the parts out from top to bottom in one scrolling column, at most 720 px wide, and leaves
// out those with nothing to say: the notice, the recents and the library status. Drawing may also
// set off a reading of the library cards, so this is not purely a matter of layout.
ui::AnyElement Editor::start_view(ui::Window&, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  // A library override wins over the folder in the settings. The path is used here for the caption
  // alone; the rows come from entries.
  const fs::path folder = library_override ? *library_override : settings.library();
  ui::Div column = ui::div()
                       .id("start")
                       .relative()
                       .w(720)
                       .max_w(ui::percent(100))
                       .h_full()
                       .overflow_y_scroll()
                       .padding_y(36)
                       .padding_x(16)
                       .flex()
                       .flex_col()
                       .gap(14)
                       .child(ui::text("Open a project").text_size(21).text_colour(ui::rgb(0xEDEDED)))
                       .child(button_row(*this, weak));
  if (notice) {
    column.child(ui::div()
                     .padding(10)
                     .rounded(8)
                     .bg(ui::rgb(0x2A1A14))
                     .border(1)
                     .border_colour(ui::rgb(0x4A2C20))
                     .text_size(12)
                     .text_colour(ui::rgb(0xD9A48F))
                     .child(ui::text(*notice)));
  }
  // The cards are read again when an entry has none; each action reads them again after its work.
  const bool unread = std::any_of(entries.begin(), entries.end(), [this](const library::LibraryEntry& entry) {
    return !library_view.manage.cards.contains(entry.path);
  });
  // The second half covers an emptied folder: any_of over no entries is false, so unread alone
  // would never ask for a reading while old cards are still held. Once each entry has a card, or
  // both lists are empty, drawing asks for nothing.
  if (unread || (entries.empty() && !library_view.manage.cards.empty()))
    with_library(*this, cx, [](auto& v, auto& h) { v.manage_read_cards(h); });
  if (!settings.recents.empty()) column.child(recents(*this, weak));
  column.child(
      ui::div()
          .flex()
          .flex_row()
          .gap(8)
          .margin_top(10)
          .text_size(10)
          .text_colour(ui::rgb(kMuted))
          .child(ui::div().flex_none().child(ui::text("LIBRARY")))
          .child(ui::div().min_w(0).flex_shrink().child(ui::text(project_folder::path_string(folder)).truncate())));
  if (library_view.manage_status) {
    column.child(marked(
        ui::div().relative().text_size(11.5f).text_colour(ui::rgb(kMuted)).child(ui::text(*library_view.manage_status)),
        "lib-note", *this));
  }
  column.child(named_mark("start", marks));
  ui::Div list = ui::div().flex().flex_col();
  if (entries.empty()) {
    list.child(ui::div().padding_y(10).child(
        ui::text("No projects in this folder.").text_size(12).text_colour(ui::rgb(kMuted))));
  }
  // The position passed here becomes the row's identity: its ids, its menu and its click all go by
  // it.
  for (std::size_t n = 0; n < entries.size(); ++n) list.child(library_row(*this, n, weak));
  column.child(std::move(list));
  // The outer box takes all the room left and centres the column. Its zero minimum height keeps a
  // long list from stretching it, so the column scrolls instead.
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .flex_grow()
                            .flex_shrink()
                            .flex_basis(0)
                            .min_h(0)
                            .justify_center()
                            .bg(ui::rgb(0x0A0A0A))
                            .child(std::move(column)));
}

}  // namespace corvelin::app::editor
