// The Recording room's side panels and the script rack's content.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

std::optional<ui::AnyElement> Editor::rec_rack(std::string id, bool left, std::vector<ui::AnyElement> content,
                                               float width, float full) {
  ui::Div side = ui::div().id(id).relative().flex_none().w(width).h_full().overflow_hidden().bg(ui::rgb(0x0D0D0D));
  if (width > 0.5f && !content.empty()) {
    side.border_colour(ui::rgb(0x181818));
    if (left) {
      side.border_right(1);
    } else {
      side.border_left(1);
    }
    ui::Div inner = ui::div().id(id + "-in").absolute().top(0).w(full).h_full();
    if (content.size() > 1) {
      inner.flex().flex_col().gap(12).padding_top(18).padding_right(16).padding_bottom(24).padding_left(16)
          .overflow_y_scroll()
          .child(ui::div().flex_none().h(96).child(std::move(content.front())));
      for (std::size_t i = 1; i < content.size(); ++i) inner.child(std::move(content[i]));
    } else {
      inner.child(std::move(content.front()));
    }
    if (left) {
      inner.right(0);
    } else {
      inner.left(0);
    }
    side.child(std::move(inner));
  }
  side.child(named_mark(std::move(id), marks));
  return ui::AnyElement(std::move(side));
}

std::vector<ui::AnyElement> Editor::rec_script_rack(ui::Context<Editor>&) {
  std::vector<ui::AnyElement> content;
  content.emplace_back(stand_in("rec-script-content", "Script", *this));
  return content;
}

}  // namespace corvelin::app::editor
