// Where the desktop shows no menu bar (no global menu, as on most X11 desktops), the top bar ends in a menu
// button that offers the application's menus instead, as such desktops' own programs do: the list of the
// menus, then the entries of the one picked, with the keys and greyed states the menu bar shows. An entry
// chosen goes through the menu bar's own entry, so its action is dispatched in the window as the bar would.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/menu_rows.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/overlays/placement.h"
#include "app/editor/rooms/view_parts.h"
#include "app/shell/fonts.h"
#include "ui/desktop/menu_bar.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/text/font.h"
#include "ui/text/text_system.h"
#include "ui/widgets/deferred.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;

constexpr const char* kMenuButtonId = "app-menu";
constexpr float kMenuListWidth = 260;  // at its narrowest
// Under the button, level with the chip popovers of the bar (the button stands 9 below the bar's top).
constexpr float kMenuListTop = placement::kChipPopoverTop - 9;

// A row's label keeps its whole text and pushes the key to the row's end; the list is made as wide as its
// widest row (`list_width`), so no entry is cut.
ui::Div entry_label(std::string_view text) {
  return ui::div().flex_grow().flex_shrink(0).child(ui::text(std::string(text)).no_wrap());
}

// The width of a line of text as the rows set it.
float line_width(std::string_view text, float size, std::string_view family, float weight) {
  if (text.empty()) return 0;
  ui::FontRequest request;
  request.family = std::string(family);
  request.weight = weight;
  const auto font = ui::TextSystem::shared().font_id(request);
  if (!font) return 0;
  const ui::FontRun run{text.size(), *font};
  return ui::TextSystem::shared().layout_line(text, size, std::span(&run, 1)).width();
}

// The list's padding and border, a row's padding, and the gap between a row's parts.
constexpr float kListInsets = 2 * (6 + 1);
constexpr float kRowInsets = 2 * 10;
constexpr float kRowGap = 10;
constexpr float kChevron = 14;

float list_width(const std::vector<ui::MenuBarMenu>& menus, std::optional<std::size_t> shown) {
  const auto label = [](std::string_view text, float weight) {
    return line_width(text, 12.5f, fonts::kInterfaceFamily, weight);
  };
  float widest = 0;
  if (shown && *shown < menus.size()) {
    const ui::MenuBarMenu& menu = menus[*shown];
    widest = kChevron + kRowGap + label(menu.title, 600);
    for (const ui::MenuBarRow& row : menu.rows) {
      if (row.separator) continue;
      float width = label(row.text, 400);
      if (!row.key.empty()) width += kRowGap + line_width(row.key, 10.5f, fonts::kMonospaceFamily, 400);
      widest = std::max(widest, width);
    }
  } else {
    for (const ui::MenuBarMenu& menu : menus) widest = std::max(widest, label(menu.title, 400) + kRowGap + kChevron);
  }
  // A pixel to spare, so rounding never cuts the last letter.
  return std::max(kMenuListWidth, std::ceil(widest + kRowInsets + kListInsets + 1));
}

void close_offered_menus(Editor& e) {
  e.menus_open = false;
  e.menus_shown.reset();
}

// The list of the menus: each row shows that menu's entries.
void add_menu_titles(ui::Div& content, Editor& e, const std::vector<ui::MenuBarMenu>& menus, const Weak& weak) {
  for (std::size_t m = 0; m < menus.size(); ++m) {
    const std::string id = fmt::format("{}-{}", kMenuButtonId, m);
    ui::Div row = controls::menu_row_frame(id, true)
                      .relative()
                      .child(entry_label(menus[m].title))
                      .child(controls::icon("icons/chevron-right.svg", ui::rgb(0x8A8A8A)).size(14));
    row.on_click(on_editor<ui::ClickEvent>(weak, [m](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
      ed.menus_shown = m;
      cx.notify();
    }));
    content.child(marked(std::move(row), id, e));
  }
}

// One menu's entries under a row that leads back to the list. A greyed entry takes no clicks.
void add_menu_entries(ui::Div& content, Editor& e, const ui::MenuBarMenu& menu, std::size_t m, const Weak& weak) {
  const std::string back_id = fmt::format("{}-back", kMenuButtonId);
  ui::Div back = controls::menu_row_frame(back_id, true)
                     .relative()
                     .child(controls::icon("icons/chevron-left.svg", ui::rgb(0x8A8A8A)).size(14))
                     .child(entry_label(menu.title).font_weight(600));
  back.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
    ed.menus_shown.reset();
    cx.notify();
  }));
  content.child(marked(std::move(back), back_id, e)).child(controls::menu_line());
  for (std::size_t i = 0; i < menu.rows.size(); ++i) {
    const ui::MenuBarRow& entry = menu.rows[i];
    if (entry.separator) {
      content.child(controls::menu_line());
      continue;
    }
    const std::string id = fmt::format("{}-{}-{}", kMenuButtonId, m, i);
    ui::Div row = controls::menu_row_frame(id, entry.enabled).relative().child(entry_label(entry.text));
    if (!entry.key.empty()) {
      row.child(ui::div()
                    .flex_none()
                    .font_family(std::string(fonts::kMonospaceFamily))
                    .text_size(10.5f)
                    .text_colour(ui::rgb(0x8A8A8A))
                    .child(ui::text(entry.key).no_wrap()));
    }
    if (entry.enabled) {
      row.on_click([weak, m, i](const ui::ClickEvent&, ui::Window& window) {
        (void)weak.update([](Editor& ed, ui::Context<Editor>& cx) {
          close_offered_menus(ed);
          cx.notify();
        });
        // The bar's own entry: its action goes along the focus path once this click has gone through.
        (void)ui::choose_menu_entry(window, m, i);
      });
    }
    content.child(marked(std::move(row), id, e));
  }
}

ui::AnyElement offered_menu_list(Editor& e, ui::Window& window, const Weak& weak) {
  const std::vector<ui::MenuBarMenu> menus = ui::offered_menus(window.app());
  ui::Div content = ui::div().flex().flex_col();
  if (e.menus_shown && *e.menus_shown < menus.size()) {
    add_menu_entries(content, e, menus[*e.menus_shown], *e.menus_shown, weak);
  } else {
    add_menu_titles(content, e, menus, weak);
  }
  const std::string id = fmt::format("{}-list", kMenuButtonId);
  ui::Div list = controls::popover_box(id, true, ui::AnyElement(std::move(content)), list_width(menus, e.menus_shown))
                     .top(kMenuListTop);
  // A press anywhere else puts the menu away; one on the button is left to the button's own toggle.
  list.on_mouse_down_outside([weak](const ui::MouseDownEvent& event, ui::Window&) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& cx) {
      if (placement::inside(*ed.marks, kMenuButtonId, event.position)) return;
      close_offered_menus(ed);
      cx.notify();
    });
  });
  return ui::AnyElement(ui::deferred(ui::AnyElement(marked(std::move(list), id, e))).with_priority(1));
}

}  // namespace

std::optional<ui::AnyElement> Editor::menu_button(ui::Window& window, ui::Context<Editor>& cx) {
  if (!ui::menu_bar_hidden(window)) return std::nullopt;
  Editor& e = *this;
  const Weak weak = cx.weak_entity();
  ui::Div button = controls::icon_square(kMenuButtonId, "icons/menu.svg",
                                         e.menus_open ? controls::ControlKind::selected : controls::ControlKind::ghost,
                                         std::nullopt);
  button.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    const bool open = !ed.menus_open;
    close_offered_menus(ed);
    ed.menus_open = open;
    c.notify();
  }));
  ui::Div wrapper =
      ui::div().relative().flex_none().child(controls::tip(marked(std::move(button), kMenuButtonId, e), "Menu"));
  if (e.menus_open) wrapper.child(offered_menu_list(e, window, weak));
  return ui::AnyElement(std::move(wrapper));
}

bool Editor::menu_button_key(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx) {
  if (!menus_open || event.keystroke.key != "escape" || !event.keystroke.modifiers.none()) return false;
  window.stop_propagation();
  if (menus_shown) {
    menus_shown.reset();
  } else {
    close_offered_menus(*this);
  }
  cx.notify();
  return true;
}

std::string Editor::menu_button_word() const {
  const ui::Window* shown_in = window.get();
  if (shown_in == nullptr || !ui::menu_bar_hidden(*shown_in)) return "-";
  if (!menus_open) return "closed";
  const std::vector<ui::Menu>& menus = ui::menus(shown_in->app());
  if (menus_shown && *menus_shown < menus.size()) return fmt::format("open {}", menus[*menus_shown].title);
  return "open";
}

}  // namespace corvelin::app::editor
