// A sound row with the notes that explain it as an information tip beside it, named "info-{}" with the
// row's key; a row without notes is the row view's element itself.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/inspector_view/rows.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/sound_view/row_notes.h"
#include "app/inspector/panel.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::row_with_info(const inspector::Row& row, const std::vector<std::string>& lines,
                                     const inspector::Panel& panel, bool locked, ui::Window& window,
                                     ui::Context<Editor>& cx) {
  ui::AnyElement element = inspector_view::row_view(*this, row, panel, locked, window, cx);
  if (lines.empty()) return element;
  const std::string id = fmt::format("info-{}", sound_view::row_key(row));
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .items_center()
                            .gap(8)
                            .w_full()
                            .child(ui::div().flex_grow().min_w(0).child(std::move(element)))
                            .child(marked(controls::info_tip(id, sound_view::notes_text(lines)), id, *this)));
}

}  // namespace corvelin::app::editor
